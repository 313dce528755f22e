#include "bench/harness/scenario_table.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <set>
#include <string>

#include "bench/scenarios/scenarios.h"

namespace bench {
namespace {

// The scripts and the report find a row by its name, and a part's figures on the run of the
// row it names.
TEST(ScenarioTable, NamesAreUniqueAndEveryPartBelongsToARowThatRuns) {
    std::set<std::string> names;
    for (const ScenarioRow& row : scenario_table()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_NE(row.body == nullptr, row.part_of == nullptr) << row.name;
        EXPECT_EQ(row.drawings == Drawings::none, row.peer != nullptr) << row.name;
        if (row.part_of) {
            const ScenarioRow& parent = measured_by(row);
            EXPECT_NE(parent.body, nullptr) << row.name;
            for (const Drawing d : {Drawing::mix, Drawing::criss_cross}) {
                if (runs_on(row, d)) {
                    EXPECT_TRUE(runs_on(parent, d)) << row.name;
                }
            }
        }
        // A row in the report's tables says what it shows.
        if (row.label) {
            EXPECT_NE(row.shown[0], Pick::none) << row.name;
        }
    }
}

// Every row that runs registers once on each case it takes, under a name that says which;
// a part registers nothing of its own.
TEST(ScenarioPlan, EveryRowRegistersOnceOnEachOfItsCases) {
    Settings settings;
    settings.sizes = {1000, 10000};
    const std::vector<Planned> planned = plan(settings);
    std::set<std::string> names;
    std::map<const ScenarioRow*, std::size_t> count;
    for (const Planned& p : planned) {
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        ++count[p.row];
        const std::string peer = p.row->peer ? p.row->peer : peer_name(p.at.kind);
        EXPECT_EQ(p.name,
                  scenario_name(*p.row, p.at.drawing) + "/" + peer + "/" + std::to_string(p.at.n));
    }
    for (const ScenarioRow& row : scenario_table()) {
        std::size_t cases = row.drawings == Drawings::none ? 1 : 0;
        for (std::size_t sizes = settings.sizes.size(); sizes > 0; --sizes) {
            cases += peers_for(row, Drawing::mix).size();
            for (const Drawing d : kDenseDrawings)
                cases += peers_for(row, d).size();
        }
        EXPECT_EQ(count[&row], row.body ? cases : 0) << row.name;
    }
}

// A process that measures a scaled screen for another registers only the dense drawings'
// rows that the table measures there, under names that carry the ratio, so that a filter
// that picks a row picks it on every screen.
TEST(ScenarioPlan, AScaledScreenMeasuresItsRowsOnTheDenseDrawingsOnly) {
    Settings settings;
    settings.sizes = {1000};
    settings.ratio = 2;
    settings.results_out = "results.json";
    const std::vector<Planned> planned = plan(settings);
    ASSERT_FALSE(planned.empty());
    for (const Planned& p : planned) {
        EXPECT_TRUE(p.row->on_scaled_screens) << p.name;
        EXPECT_NE(p.at.drawing, Drawing::mix) << p.name;
        EXPECT_TRUE(p.name.ends_with("/1000/x2")) << p.name;
    }
}

// The scripts read the table from the results: every row, in order, with what they need.
TEST(ScenarioTable, ItsJsonListsEveryRowForTheScripts) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(scenario_table_json()));
    const QJsonArray rows = doc.object()["scenarios"].toArray();
    ASSERT_EQ(std::size_t(rows.size()), scenario_table().size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ScenarioRow& row = scenario_table()[std::size_t(i)];
        const QJsonObject o = rows[i].toObject();
        EXPECT_EQ(o["name"].toString().toStdString(), row.name);
        EXPECT_EQ(o["part_of"].isNull(), row.part_of == nullptr) << row.name;
        EXPECT_EQ(o["figure_counter"].toString().toStdString(), row.figure_counter);
    }
    EXPECT_EQ(std::size_t(doc.object()["dense_drawings"].toArray().size()),
              std::size(kDenseDrawings));
}

}  // namespace
}  // namespace bench
