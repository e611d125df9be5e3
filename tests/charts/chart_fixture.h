// Shared set-up of the chart tests (the application object is made in main.cpp): headless
// messages, a fresh window registry per test, and a small S-factor data grid.
#pragma once

#include "charts/sheet.h"
#include "common/messages.h"
#include "common/windows.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvena::testing {

class ChartsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::setHeadless(true);
    Messages::clearLog();
    Messages::drainAnswers();
  }
  void TearDown() override { WindowRegistry::reset(); }
};

struct DataPoint {
  const char *energy, *s, *ds, *reference;
};

// Writes the titles of an imported data grid and then the points from row 2.
inline void fillDataGrid(Sheet &grid, const std::vector<DataPoint> &points) {
  grid.setText(1, 1, "Ecm(MeV)");
  grid.setText(1, 2, "S (MeV-b)");
  grid.setText(1, 3, "dS (MeV-b)");
  grid.setText(1, 4, "Ref.");
  int row = 2;
  for (const auto &p : points) {
    grid.setText(row, 1, p.energy);
    grid.setText(row, 2, p.s);
    grid.setText(row, 3, p.ds);
    grid.setText(row, 4, p.reference);
    ++row;
  }
}

// Three references with 5, 1 and 7 points (rows 2-6, 7, 8-14). By inspection: smallest energy
// 0.05 (row 8), largest 2.5 (row 6); smallest S 0.21 (row 14), largest 3.9 (row 7).
inline std::vector<DataPoint> threeReferences() {
  return {{"0.10", "1.50", "0.10", "Smith 1990"},
          {"0.20", "1.40", "0.12", ""},
          {"0.40", "1.30", "0.10", ""},
          {"1.00", "1.10", "0.09", ""},
          {"2.5", "0.90", "0.08", ""},
          {"0.30", "3.9", "0.5", "Jones 2001"},
          {"0.05", "2.00", "0.20", "Wu 2015"},
          {"0.07", "1.80", "0.15", ""},
          {"0.09", "1.60", "0.10", ""},
          {"0.11", "1.20", "0.10", ""},
          {"0.13", "0.80", "0.05", ""},
          {"0.15", "0.50", "0.05", ""},
          {"0.17", "0.21", "0.02", ""}};
}

} // namespace tarvena::testing
