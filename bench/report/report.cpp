#include "bench/report/report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "bench/harness/scenario_table.h"
#include "bench/peers/peer.h"

namespace bench {
namespace {

// The implementations in the table's order, Pintavo first.
const std::string kPeers[] = {peer_name(kAllPeers[0]), peer_name(kAllPeers[1]),
                              peer_name(kAllPeers[2]), peer_name(kAllPeers[3])};
static_assert(std::size(kAllPeers) == 4);

std::string format_time(double us) {
    char buf[32];
    if (us < 1) {
        std::snprintf(buf, sizeof buf, "%.3f us", us);
    } else if (us < 1000) {
        std::snprintf(buf, sizeof buf, "%.1f us", us);
    } else if (us < 1e6) {
        std::snprintf(buf, sizeof buf, "%.2f ms", us / 1e3);
    } else {
        std::snprintf(buf, sizeof buf, "%.2f s", us / 1e6);
    }
    return buf;
}

std::string format_plain(double v, const char* unit) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f %s", v, unit);
    return buf;
}

std::string format_ratio(double peer, double pintavo) {
    if (!(peer > 0) || !(pintavo > 0)) return "-";
    char buf[32];
    const double r = peer / pintavo;
    std::snprintf(buf, sizeof buf, r < 0.01 ? "%.0ex" : r < 10 ? "%.2fx" : "%.0fx", r);
    return buf;
}

// One line of the table: a label, the figure of each implementation, and each peer's figure
// over Pintavo's, so that a ratio above 1 means Pintavo is that many times faster or leaner.
struct Line {
    std::string label;
    const ScenarioRow* row;
    Drawing drawing;
    Pick pick;
    double ratio = 1;  // of the screen it was measured on

    std::string name() const { return scenario_name(*row, drawing, ratio); }
};

const char* pick_word(Pick p) {
    return p == Pick::p99 ? "p99" : p == Pick::mean ? "mean" : "median";
}

// The mix's rows, then each dense drawing's: how long it takes to build, under the
// drawing's name, and each gesture on top of it; then the gestures again on each scaled
// screen. A row of two figures on the mix says which each line shows; on a dense drawing
// every time does.
std::vector<Line> all_lines(const std::vector<double>& scaled) {
    std::vector<Line> lines;
    for (const ScenarioRow& row : scenario_table()) {
        if (!runs_on(row, Drawing::mix) || !row.label) continue;
        const bool two = row.shown[1] != Pick::none;
        for (const Pick p : row.shown) {
            if (p == Pick::none) continue;
            lines.push_back({std::string(row.label) + (two ? std::string(", ") + pick_word(p) : ""),
                             &row, Drawing::mix, p});
        }
    }
    for (const Drawing d : kDenseDrawings) {
        for (const ScenarioRow& row : scenario_table()) {
            if (!runs_on(row, d) || !row.label) continue;
            for (const Pick p : row.shown) {
                if (p == Pick::none) continue;
                const std::string label = row.unit == Unit::time
                                              ? std::string("  ") + row.label + ", " + pick_word(p)
                                              : drawing_label(d) + ": " + row.name;
                lines.push_back({label, &row, d, p});
            }
        }
        for (const double ratio : scaled) {
            char at[24];
            std::snprintf(at, sizeof at, " x%g", ratio);
            for (const ScenarioRow& row : scenario_table()) {
                if (!runs_on(row, d) || !row.label || row.unit != Unit::time ||
                    !measured_by(row).on_scaled_screens)
                    continue;
                for (const Pick p : row.shown) {
                    if (p == Pick::none) continue;
                    lines.push_back({std::string("  ") + row.label + at + ", " + pick_word(p), &row,
                                     d, p, ratio});
                }
            }
        }
    }
    return lines;
}

double pick(const Result& r, Pick p) {
    switch (p) {
        case Pick::none:
            return 0;
        case Pick::mean:
            return r.mean_us;
        case Pick::median:
            return r.median_us;
        case Pick::p99:
            return r.p99_us;
        case Pick::value:
            return r.value;
    }
    return 0;
}

std::string cell(const Result* r, const Line& line) {
    if (!r) return "-";
    if (!r->note.empty() && r->events == 0) return "skipped";
    const double v = pick(*r, line.pick);
    const Unit unit = line.row->unit;
    std::string s = unit == Unit::time    ? format_time(v)
                    : unit == Unit::bytes ? format_plain(v, "B")
                                          : format_time(v * 1e6);
    if (!r->note.empty()) s += "*";
    return s;
}

void print_goal(std::ostream& out, const char* what, const Result* r, Pick p, double limit,
                bool (*ok)(double, double)) {
    char buf[200];
    if (!r || r->events == 0) {
        std::snprintf(buf, sizeof buf, "  %-58s not measured\n", what);
    } else {
        const double v = pick(*r, p);
        std::snprintf(buf, sizeof buf, "  %-58s %-12s %s\n", what, format_time(v).c_str(),
                      ok(v, limit) ? "met" : "NOT met");
    }
    out << buf;
}

}  // namespace

void Results::record(const Result& result) {
    rows[{result.n, result.scenario, result.peer}] = result;
}

bool Results::save(const std::string& path) const {
    QJsonArray all;
    for (const auto& [key, r] : rows) {
        all.append(QJsonObject{{"scenario", QString::fromStdString(r.scenario)},
                               {"peer", QString::fromStdString(r.peer)},
                               {"n", qint64(r.n)},
                               {"mean_us", r.mean_us},
                               {"median_us", r.median_us},
                               {"p99_us", r.p99_us},
                               {"value", r.value},
                               {"events", qint64(r.events)},
                               {"missed_paints", r.missed_paints},
                               {"max_rounds", r.max_rounds},
                               {"note", QString::fromStdString(r.note)},
                               {"detail", QString::fromStdString(r.detail)}});
    }
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(all).toJson()) >= 0;
}

bool Results::load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray()) return false;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        Result r;
        r.scenario = o["scenario"].toString().toStdString();
        r.peer = o["peer"].toString().toStdString();
        r.n = std::size_t(o["n"].toInteger());
        r.mean_us = o["mean_us"].toDouble();
        r.median_us = o["median_us"].toDouble();
        r.p99_us = o["p99_us"].toDouble();
        r.value = o["value"].toDouble();
        r.events = long(o["events"].toInteger());
        r.missed_paints = o["missed_paints"].toInt();
        r.max_rounds = o["max_rounds"].toInt();
        r.note = o["note"].toString().toStdString();
        r.detail = o["detail"].toString().toStdString();
        record(r);
    }
    return true;
}

const Result* Results::find(const std::string& scenario, const std::string& peer,
                            std::size_t n) const {
    const auto it = rows.find({n, scenario, peer});
    return it == rows.end() ? nullptr : &it->second;
}

void Results::record_answers(std::size_t n, const std::string& peer, Answers answers,
                             std::vector<canvas::Point> probes) {
    answer_sets[{n, peer}] = {std::move(answers), std::move(probes)};
}

void Results::record_edge_cases(const std::string& peer, std::vector<Disagreement> found,
                                std::size_t probes) {
    edge_cases.push_back({peer, {std::move(found), probes}});
}

void print_report(std::ostream& out, const RunInfo& info, const Results& results) {
    // What Qt alone takes, beside the rows it bounds from below.
    const ScenarioRow& fill = scenario_row("fill");
    const ScenarioRow& stroke_row = scenario_row("stroke");
    std::vector<double> with_scaled = {1};
    with_scaled.insert(with_scaled.end(), info.scaled.begin(), info.scaled.end());
    std::set<std::size_t> sizes;
    for (const auto& [key, r] : results.rows) {
        if (std::get<0>(key) > 0) sizes.insert(std::get<0>(key));
    }
    char buf[400];
    out << "\n=== Pintavo against QGraphicsScene and a linear scan ===\n";
    out << "command: " << info.command << "\n";
    std::snprintf(buf, sizeof buf,
                  "views of 1920x1080 logical pixels at a device pixel ratio of %g", info.ratio);
    out << "nproc: " << info.cpus << "; " << buf;
    for (const double ratio : info.scaled) {
        std::snprintf(buf, sizeof buf, " and, in the rows marked x%g, of %g (%gx%g device pixels)",
                      ratio, ratio, 1920 * ratio, 1080 * ratio);
        out << buf;
    }
    out << ", on Qt's offscreen platform; backing store and repaint image format: "
        << info.backing_store_format << "\n";
    out << "Times per operation; ingest, rect drag, raise, group drag and delete include "
           "bringing the view's image up to date.\nRatios are each peer over Pintavo: above 1, "
           "Pintavo is "
           "faster or leaner. '*' marks a run cut short by its time budget.\nThe scan has no "
           "view: its raise and delete are the work of its vector alone.\n";
    for (const std::size_t n : sizes) {
        out << "\nN = " << n << "\n";
        std::snprintf(buf, sizeof buf, "%-24s %12s %12s %12s %12s | %9s %9s %9s\n", "scenario",
                      kPeers[0].c_str(), kPeers[1].c_str(), kPeers[2].c_str(), kPeers[3].c_str(),
                      "grown/P", "bulk/P", "scan/P");
        out << buf;
        for (const Line& line : all_lines(info.scaled)) {
            const Result* r[4];
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                r[i] = results.find(line.name(), kPeers[i], n);
                any = any || r[i];
            }
            if (!any) continue;
            std::string ratios[3];
            for (int i = 1; i < 4; ++i) {
                const bool usable = r[0] && r[i] && r[0]->events > 0 && r[i]->events > 0;
                ratios[i - 1] =
                    usable ? format_ratio(pick(*r[i], line.pick), pick(*r[0], line.pick)) : "-";
            }
            std::snprintf(buf, sizeof buf, "%-24s %12s %12s %12s %12s | %9s %9s %9s\n",
                          line.label.c_str(), cell(r[0], line).c_str(), cell(r[1], line).c_str(),
                          cell(r[2], line).c_str(), cell(r[3], line).c_str(), ratios[0].c_str(),
                          ratios[1].c_str(), ratios[2].c_str());
            out << buf;
        }
        if (const Result* floor = results.find(scenario_name(fill), fill.peer, 0)) {
            std::snprintf(buf, sizeof buf, "%-24s %12s   (QImage::fill of the same image)\n",
                          "repaint floor", format_time(floor->median_us).c_str());
            out << buf;
        }
        for (int i = 0; i < 4; ++i) {
            for (const auto& [key, r] : results.rows) {
                if (std::get<0>(key) != n || std::get<2>(key) != kPeers[i]) continue;
                if (!r.note.empty())
                    out << "  " << kPeers[i] << " " << std::get<1>(key) << ": " << r.note << "\n";
                if (i == 0 && !r.detail.empty())
                    out << "  " << std::get<1>(key) << ": " << r.detail << "\n";
            }
        }
        int missed = 0;
        for (const auto& [key, r] : results.rows) {
            if (std::get<0>(key) == n) missed += r.missed_paints;
        }
        if (missed) out << "  paints that never came: " << missed << "\n";
        out << "  most rounds of QCoreApplication::processEvents before a view painted:";
        for (int i = 0; i < 3; ++i) {
            int most = 0;
            for (const auto& [key, r] : results.rows) {
                if (std::get<0>(key) == n && std::get<2>(key) == kPeers[i])
                    most = std::max(most, r.max_rounds);
            }
            out << " " << kPeers[i] << " " << most << (i < 2 ? "," : "\n");
        }
        const auto ref = results.answer_sets.find({n, kPeers[0]});
        if (ref != results.answer_sets.end()) {
            const Answers& expected = ref->second.answers;
            std::size_t picked = 0;
            for (const std::vector<Index>& set : expected.picked)
                picked += set.size();
            out << "  agreement with Pintavo at " << ref->second.probes.size()
                << " points, half at random and half beside items' edges, where Pintavo's pick "
                   "squares caught "
                << picked << " items in all:\n";
            for (int i = 1; i < 4; ++i) {
                const auto other = results.answer_sets.find({n, kPeers[i]});
                if (other == results.answer_sets.end()) continue;
                const Answers& got = other->second.answers;
                int hit = 0, sets = 0;
                std::size_t extra = 0, missing = 0;
                for (std::size_t k = 0; k < expected.picked.size(); ++k) {
                    hit += expected.under_pointer[k] != got.under_pointer[k];
                    const auto& want = expected.picked[k];
                    const auto& have = got.picked[k];
                    if (want == have) continue;
                    ++sets;
                    std::vector<Index> diff;
                    std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                                        std::back_inserter(diff));
                    extra += diff.size();
                    diff.clear();
                    std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                                        std::back_inserter(diff));
                    missing += diff.size();
                }
                std::snprintf(buf, sizeof buf,
                              "    %-12s item under the pointer differs at %d; pick sets differ "
                              "at %d, by %zu items more and %zu fewer\n",
                              kPeers[i].c_str(), hit, sets, extra, missing);
                out << buf;
            }
        }
    }
    if (!results.edge_cases.empty()) {
        out << "\nHand-made drawing on the borders of the drawn-area rules (lines of no length, "
               "points one pixel away, inside hollow and filled shapes, text boxes):\n";
        for (const auto& [peer, e] : results.edge_cases) {
            int hit = 0, pickd = 0;
            for (const Disagreement& d : e.found)
                ++(d.pick ? pickd : hit);
            out << "  " << peer << " against pintavo at " << e.probes << " points: " << hit
                << " item-under-pointer and " << pickd << " pick-square answers differ\n";
            std::size_t shown = 0;
            for (const Disagreement& d : e.found) {
                if (++shown > 20) {
                    out << "    ...\n";
                    break;
                }
                std::snprintf(buf, sizeof buf, "    at (%d, %d) %s: pintavo %s, %s %s\n", d.at.x,
                              d.at.y, d.pick ? "pick square" : "under pointer", d.expected.c_str(),
                              peer.c_str(), d.got.c_str());
                out << buf;
            }
        }
    }
    const std::size_t big = 1000000, mid = 100000, small = 1000;
    auto at_most = [](double v, double limit) { return v <= limit; };
    out << "\nGoals at N = 10^6 (Pintavo):\n";
    for (const ScenarioRow& row : scenario_table()) {
        if (!row.goal.what) continue;
        print_goal(out, row.goal.what, results.find(scenario_name(row), kPeers[0], big),
                   row.goal.pick, row.goal.limit_us, at_most);
    }
    out << "Dense drawings (Pintavo): every gesture within a frame, p99 <= 16 ms:\n";
    for (const Drawing drawing : kDenseDrawings) {
        for (const std::size_t n : {std::size_t{10000}, mid, big}) {
            for (const double ratio : with_scaled) {
                for (const ScenarioRow& row : scenario_table()) {
                    if (row.goal.what || row.goal.pick == Pick::none || !runs_on(row, drawing) ||
                        (ratio != 1 && !measured_by(row).on_scaled_screens))
                        continue;
                    const std::string scenario = scenario_name(row, drawing, ratio);
                    std::snprintf(buf, sizeof buf, "%s at %zu", scenario.c_str(), n);
                    print_goal(out, buf, results.find(scenario, kPeers[0], n), row.goal.pick,
                               row.goal.limit_us, at_most);
                }
            }
        }
    }
    if (const Result* stroke = results.find(scenario_name(stroke_row), stroke_row.peer, 0)) {
        out << "  stroke floor: " << format_time(stroke->median_us)
            << " an item painted by Qt, antialiased, on one thread (" << stroke->detail << ")\n";
    }
    out << "Growth, Pintavo at 10^6 over 10^3 (goal: within 3x):\n";
    for (const ScenarioRow& row : scenario_table()) {
        if (row.growth == Pick::none) continue;
        const std::string name = scenario_name(row);
        const Result* a = results.find(name, kPeers[0], small);
        const Result* b = results.find(name, kPeers[0], big);
        if (!a || !b || a->events == 0 || b->events == 0) continue;
        std::snprintf(buf, sizeof buf, "  %-12s %s\n", name.c_str(),
                      format_ratio(pick(*b, row.growth), pick(*a, row.growth)).c_str());
        out << buf;
    }
    out << "Against QGraphicsScene at N = 10^5 (goals: ingest, group drag >= 20x; item under "
           "pointer, overlap >= 10x; bytes >= 10x; full repaint >= 5x):\n";
    for (const ScenarioRow& row : scenario_table()) {
        if (!row.against_scene) continue;
        const std::string name = scenario_name(row);
        const Pick p = row.unit == Unit::time ? row.headline : Pick::value;
        const Result* ours = results.find(name, kPeers[0], mid);
        if (!ours || ours->events == 0) continue;
        std::snprintf(buf, sizeof buf, "  %-12s", name.c_str());
        out << buf;
        for (const std::string& peer : {kPeers[1], kPeers[2]}) {
            const Result* theirs = results.find(name, peer, mid);
            if (!theirs || theirs->events == 0) continue;
            out << " " << peer << " " << format_ratio(pick(*theirs, p), pick(*ours, p));
        }
        out << "\n";
    }
}

}  // namespace bench
