// Running the real `tarvena` executable as a script does, and reading what it prints: the
// helpers of the command-line tests.
#pragma once

#include "support/batch_run.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tarvena::clitest {

inline const QString kExamples = TARVENA_SOURCE_DIR "/data/examples/";

struct CliRun {
  int status = -1;
  QString out, err;
};

// The executable with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed: nothing may need a
// display.
inline CliRun runTarvena(const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.start(TARVENA_EXE, args);
  if (!p.waitForFinished(120000)) p.kill();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// A CSV table: the header row after the '#' lines, then the rows by column name.
struct Csv {
  QStringList comments, header;
  std::vector<std::map<QString, QString>> rows;
};

inline Csv parseCsv(const QString &text, QChar separator = ',') {
  Csv csv;
  for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith('#')) {
      csv.comments << line;
    } else if (csv.header.isEmpty()) {
      csv.header = line.split(separator);
    } else {
      const QStringList fields = line.split(separator);
      std::map<QString, QString> row;
      for (int c = 0; c < csv.header.size() && c < fields.size(); ++c)
        row[csv.header[c]] = fields[c];
      csv.rows.push_back(row);
    }
  }
  return csv;
}

// The steps of tarvena-batch that type a reference case of tests/data/rate/ (made by
// make_rate_cases.py) into the rate window and compute it, and the case's reference values.
struct ReferenceCase {
  QStringList steps;
  std::map<std::pair<int, int>, double> values; // (row, column) of the grid -> reference value
  QString method;
};

inline ReferenceCase readReferenceCase(const QString &name) {
  QFile file(TARVENA_TEST_DATA_DIR "/rate/" + name + ".txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
  ReferenceCase c;
  QStringList &s = c.steps;
  s << "--window"
    << "frmRate";
  const auto set = [&s](const QString &control, const QString &text) {
    s << "--set" << control + "=" + text;
  };
  int resonanceRow = 1;
  QStringList selected;
  QString fitEach = "1";
  for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
    const QStringList f = line.split('\t');
    if (line.startsWith('#') || f.size() < 3) continue;
    if (f[0] == "input" && f[1] == "method") c.method = f[2];
    if (f[0] == "input" && f[1] == "reaction")
      for (int i = 0; i < 6; ++i) set(QString("Text2(%1)").arg(i), f[2 + i]);
    if (f[0] == "input" && f[1] == "grid") {
      set(f[2] == "standard" ? "Option1(1)" : "Option1(0)", "1");
      if (f[2] != "standard")
        for (int i = 0; i < 3; ++i) set(QString("Text3(%1)").arg(i), f[3 + i]);
    }
    if (f[0] == "input" && f[1] == "S")
      for (int i = 0; i < 3; ++i) set(QString("txts0(%1)").arg(i), f[2 + i]);
    if (f[0] == "input" && f[1] == "nonres")
      for (int i = 0; i < 3; ++i) set(QString("Text4(%1)").arg(i), f[2 + i]);
    if (f[0] == "input" && f[1] == "fiteach") fitEach = f[2];
    if (f[0] == "resonance") {
      ++resonanceRow;
      for (int col = 1; col <= 9; ++col)
        s << "--cell"
          << QString("Spreadsheet1(1)[%1,%2]=%3").arg(resonanceRow).arg(col).arg(f[col]);
      // The references evaluate the Breit-Wigner tail at the Gamow peak (column "Shape").
      s << "--cell" << QString("Spreadsheet1(1)[%1,14]=Gamow-peak tail").arg(resonanceRow);
      if (f[10] == "1") selected << QString::number(resonanceRow - 2);
    }
    if ((f[0] == "cell" || f[0] == "cell?") && f.size() >= 5 && !f[4].isEmpty())
      c.values[{f[1].toInt(), f[2].toInt()}] = f[4].toDouble();
  }
  if (resonanceRow > 1) {
    set("SSTab1", "1");
    set("SSTab1", "2");
    s << "--select"
      << "List1=" + (selected.isEmpty() ? QString("none") : selected.join(','));
    set(fitEach == "1" ? "optfit(0)" : "optfit(1)", "1");
  }
  s << "--click"
    << "Command4(" + c.method + ")";
  return c;
}

// A rate document of 12C(p,g)13N (record 1 1 12 6 1 0) holding one narrow resonance of
// strength 0.67 eV at E = 0.4224 MeV (l = 0, J = 1; Gp = -omega gamma in MeV), its resonant
// rate computed with a fit per resonance and saved as `doc` by tarvena-batch. Returns the
// driver's exit status.
inline int saveNarrowResonanceDocument(const QString &doc) {
  QStringList steps = {"--window", "frmRate", "--set", "Option1(1)=1"};
  const QStringList record = {"1", "1", "12", "6", "1", "0"};
  for (int i = 0; i < 6; ++i) steps << "--set" << QString("Text2(%1)=%2").arg(i).arg(record[i]);
  const QStringList row = {"0", "1", "0.4224", "-6.7E-7"};
  for (int c = 0; c < row.size(); ++c)
    steps << "--cell" << QString("Spreadsheet1(1)[2,%1]=%2").arg(c + 1).arg(row[c]);
  steps << "--set"
        << "SSTab1=1"
        << "--set"
        << "SSTab1=2"
        << "--select"
        << "List1=0"
        << "--set"
        << "optfit(0)=1"
        << "--click"
        << "Command4(1)"
        << "--answer" << doc << "--click"
        << "mnuFileSaveAs";
  const auto saved = tarvena::testing::runBatch(steps);
  EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
  return saved.status;
}

// A copy of the 14N(p,g) example at `path` with its "Fit 1" chosen, S(E) = 1.938E-03 -
// 9.545E-05 E MeV b, whose rates tests/data/reaclib/fit_n14pg.txt tabulates, instead of the refit
// it ships with. `uncertainties` (records) replaces the example's section "uncertainties" when
// given. Returns false when the copy could not be made.
inline bool copyN14pgWithFitOne(const QString &path, const QByteArray &uncertainties = {}) {
  QFile in(kExamples + "n14pg_rate.ttp");
  if (!in.open(QIODevice::ReadOnly)) return false;
  QByteArray text = in.readAll();
  const QByteArray chosen = "\"fits\",3\r\n2\r\n";
  const auto at = text.indexOf(chosen);
  if (at < 0) return false;
  text.replace(at, chosen.size(), "\"fits\",3\r\n1\r\n");
  if (!uncertainties.isEmpty()) {
    const auto section = text.indexOf("\"uncertainties\",");
    if (section < 0) return false;
    text.truncate(section);
    text += uncertainties;
  }
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

} // namespace tarvena::clitest
