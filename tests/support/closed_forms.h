// The closed forms of the sampled-uncertainty tests of the window and the command line: lines
// "key value" in tests/data/uncertainty/cli_closed_forms.txt, written by cli_closed_forms.py
// (mpmath) beside it.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tarvena::testing {

inline double closedForm(const QString &key) {
  static const std::map<QString, double> table = [] {
    std::map<QString, double> t;
    QFile file(TARVENA_TEST_DATA_DIR "/uncertainty/cli_closed_forms.txt");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
      const QStringList f = line.split(' ', Qt::SkipEmptyParts);
      if (f.size() == 2) t[f[0]] = f[1].toDouble();
    }
    return t;
  }();
  const auto it = table.find(key);
  EXPECT_NE(it, table.end()) << "no closed form " << key.toStdString();
  return it == table.end() ? NAN : it->second;
}

} // namespace tarvena::testing
