/*
 * Gathers benchmark results, sampled answers and edge-case disagreements in tables that live as
 * long as the process, and prints them as a text report. Results arrive through record, directly
 * or from a JSON file by load_results, and are found again by size, scenario and peer. Answers and
 * edge cases are not written to the file, so they appear only when recorded in the process that
 * prints. Everything must be recorded before print_report is called. The tables have no locks, so
 * calls belong on one thread.
 */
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
// The list above names four peers by hand, and the report's loops and format strings count on four
// columns. A peer added to kAllPeers stops the build here until they are extended.
static_assert(std::size(kAllPeers) == 4);

using Key = std::tuple<std::size_t, std::string, std::string>;  // n, scenario, peer

// Entry i of both vectors in answers belongs to probes[i].
struct AnswerSet {
    Answers answers;
    std::vector<canvas::Point> probes;
};
// Only disagreements are kept in found, so the number of points asked has to be stored beside it.
// One point can give two disagreements, one for each kind of question.
struct EdgeCaseResult {
    std::vector<Disagreement> found;
    std::size_t probes = 0;
};

// Built at the first call, so it is ready however early something is recorded. The key starts with
// n, so a walk goes by size, then scenario, then peer. Measurements that belong to no drawing
// size, such as the fill and stroke floors, sit at n = 0.
std::map<Key, Result>& results() {
    static std::map<Key, Result> r;
    return r;
}
std::map<std::pair<std::size_t, std::string>, AnswerSet>& answer_sets() {
    static std::map<std::pair<std::size_t, std::string>, AnswerSet> a;
    return a;
}
// A list rather than a map: sections print in the order recorded, and a peer recorded twice gets
// two of them.
std::vector<std::pair<std::string, EdgeCaseResult>>& edge_case_results() {
    static std::vector<std::pair<std::string, EdgeCaseResult>> e;
    return e;
}

// Takes microseconds and chooses the unit by size: 0.25 gives "0.250 us", 12.34 gives "12.3 us",
// 1500 gives "1.50 ms" and 2500000 gives "2.50 s".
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
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // figures, which also rules out a division by zero.
    if (!(peer > 0) || !(pintavo > 0)) return "-";
    char buf[32];
    const double r = peer / pintavo;
    // Keeps small ratios readable: 0.004 prints as "4e-03x", 3.14159 as "3.14x" and 57.3 as "57x".
    std::snprintf(buf, sizeof buf, r < 0.01 ? "%.0ex" : r < 10 ? "%.2fx" : "%.0fx", r);
    return buf;
}

// One line of the table: a label, the figure of each implementation, and each peer's figure
// over Pintavo's, so that a ratio above 1 means Pintavo is that many times faster or leaner.
struct Row {
    std::string label;
    Scenario scenario;
    Drawing drawing;
    enum class Pick { mean, median, p99, value } pick;
    // The unit the picked figure is stored in. Build times are held in seconds while the other
    // times are in microseconds, so a wrong unit here shows a time a million times off.
    enum class Unit { time, bytes, seconds } unit;
    double ratio = 1;  // of the screen it was measured on

    // The scenario part of the key in results(). Rows may share it and differ only in the figure
    // they pick, as the median and p99 rows of ingest do.
    std::string name() const { return scenario_name(scenario, drawing, ratio); }
};

// Printed in this order. The last field is left out, so ratio stays 1 and the names are those of
// the unscaled screen. Build and bytes take their figure from value, the others from the timing
// statistics.
const Row kMixRows[] = {
    {"build, whole drawing", Scenario::build, Drawing::mix, Row::Pick::value, Row::Unit::seconds},
    {"bytes per item", Scenario::bytes, Drawing::mix, Row::Pick::value, Row::Unit::bytes},
    {"item under pointer", Scenario::hit, Drawing::mix, Row::Pick::mean, Row::Unit::time},
    {"tag by overlap", Scenario::overlap, Drawing::mix, Row::Pick::mean, Row::Unit::time},
    {"raise 1 %", Scenario::raise_1, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"raise 10 %", Scenario::raise_10, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"raise 50 %", Scenario::raise_50, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"full repaint", Scenario::repaint, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"ingest, median", Scenario::ingest, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"ingest, p99", Scenario::ingest, Drawing::mix, Row::Pick::p99, Row::Unit::time},
    {"rect drag, median", Scenario::rect_drag, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"rect drag, p99", Scenario::rect_drag, Drawing::mix, Row::Pick::p99, Row::Unit::time},
    {"group drag, median", Scenario::group_drag, Drawing::mix, Row::Pick::median, Row::Unit::time},
    {"group drag, p99", Scenario::group_drag, Drawing::mix, Row::Pick::p99, Row::Unit::time},
    {"delete every item", Scenario::delete_all, Drawing::mix, Row::Pick::median, Row::Unit::time},
};

// The mix's rows, then each dense drawing's: how long it takes to build, and each gesture of
// a right-button drag and a freehand line on top of it; then the right-button gesture again
// on each scaled screen.
std::vector<Row> all_rows(const std::vector<double>& scaled) {
    std::vector<Row> rows(std::begin(kMixRows), std::end(kMixRows));
    using P = Row::Pick;
    for (const Drawing d : kDenseDrawings) {
        rows.push_back(
            {drawing_label(d) + ": build", Scenario::build, d, P::value, Row::Unit::seconds});
        // The first entry spells out std::tuple and so fixes the element type that the braced
        // entries after it convert to. The leading spaces set these rows under the drawing's build
        // row.
        for (const auto& [label, scenario, pick] :
             {std::tuple{"  right press, median", Scenario::press, P::median},
              {"  right press, p99", Scenario::press, P::p99},
              {"  drag motion, median", Scenario::drag, P::median},
              {"  drag motion, p99", Scenario::drag, P::p99},
              {"  release, p99", Scenario::release, P::p99},
              {"  freehand on top, p99", Scenario::freehand, P::p99}}) {
            rows.push_back({label, scenario, d, pick, Row::Unit::time});
        }
        for (const double ratio : scaled) {
            char at[24];
            // %g drops trailing zeros, so 2.0 gives " x2" and 1.5 gives " x1.5".
            std::snprintf(at, sizeof at, " x%g", ratio);
            for (const auto& [label, scenario, pick] :
                 {std::tuple{"  right press", Scenario::press, P::median},
                  {"  right press", Scenario::press, P::p99},
                  {"  drag motion", Scenario::drag, P::median},
                  {"  drag motion", Scenario::drag, P::p99},
                  {"  release", Scenario::release, P::p99}}) {
                // For a ratio of 2 and P::p99 the label becomes "  right press x2, p99".
                const std::string what =
                    std::string(label) + at + (pick == P::median ? ", median" : ", p99");
                // The ratio goes into the row as well as the label, since name() needs it to find
                // the result measured on that screen.
                rows.push_back({what, scenario, d, pick, Row::Unit::time, ratio});
            }
        }
    }
    return rows;
}

// The statistics are in microseconds, but value is in whatever unit the scenario measures, so the
// caller must know which it asked for.
double pick(const Result& r, Row::Pick p) {
    switch (p) {
        case Row::Pick::mean:
            return r.mean_us;
        case Row::Pick::median:
            return r.median_us;
        case Row::Pick::p99:
            return r.p99_us;
        case Row::Pick::value:
            return r.value;
    }
    return 0;
}

std::string cell(const Result* r, const Row& row) {
    if (!r) return "-";
    // A note has two meanings, told apart by events: with none the run never took place, and with
    // some it was cut short and its figure is shown with a star.
    if (!r->note.empty() && r->events == 0) return "skipped";
    const double v = pick(*r, row.pick);
    // The last branch is for seconds, scaled to the microseconds that format_time takes: a value
    // of 0.004 becomes 4000 and prints as "4.00 ms".
    std::string s = row.unit == Row::Unit::time    ? format_time(v)
                    : row.unit == Row::Unit::bytes ? format_plain(v, "B")
                                                   : format_time(v * 1e6);
    if (!r->note.empty()) s += "*";
    return s;
}

// The limit is in microseconds, like the figures it is compared with. The comparison is a plain
// function pointer, so a lambda passed for it must capture nothing.
void print_goal(std::ostream& out, const char* what, const Result* r, Row::Pick p, double limit,
                bool (*ok)(double, double)) {
    char buf[200];
    // A missing or skipped run is reported as such rather than as a goal that was not met.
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

void record(const Result& result) {
    // The key comes from the result's own fields, and a second result with the same key replaces
    // the first.
    results()[{result.n, result.scenario, result.peer}] = result;
}

bool save_results(const std::string& path) {
    QJsonArray all;
    for (const auto& [key, r] : results()) {
        // The map's key is not written separately because each result carries its three parts. The
        // names must stay the same as those in load_results, where a name that is not found reads
        // as zero or an empty string.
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
    // Opening with WriteOnly empties an existing file, so it ends up with this table alone. If the
    // open fails, the write is not tried.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(all).toJson()) >= 0;
}

bool load_results(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Text that is not valid JSON gives a null document, which is no array either, so both cases
    // return false before anything has been recorded.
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
        // Loading adds to the table rather than replacing it, so several files can be read in
        // turn. Where keys coincide, the one read last wins.
        record(r);
    }
    return true;
}

// Returns nullptr when nothing was recorded under exactly this key. The pointer leads into the
// map, whose entries stay in place as others are added, but recording the same key again changes
// what it points to.
const Result* find_result(const std::string& scenario, const std::string& peer, std::size_t n) {
    const auto it = results().find({n, scenario, peer});
    return it == results().end() ? nullptr : &it->second;
}

// Answers are later compared with Pintavo's position by position, so each peer at one n must have
// been asked the same points in the same order.
void record_answers(std::size_t n, const std::string& peer, Answers answers,
                    std::vector<canvas::Point> probes) {
    answer_sets()[{n, peer}] = {std::move(answers), std::move(probes)};
}

void record_edge_cases(const std::string& peer, std::vector<Disagreement> found,
                       std::size_t probes) {
    edge_case_results().push_back({peer, {std::move(found), probes}});
}

void print_report(std::ostream& out, const RunInfo& info) {
    // A set yields each size once and in ascending order. The entries at n = 0 are floors, not
    // drawings, and get no table of their own.
    std::set<std::size_t> sizes;
    for (const auto& [key, r] : results()) {
        if (std::get<0>(key) > 0) sizes.insert(std::get<0>(key));
    }
    char buf[400];
    out << "\n=== Pintavo against QGraphicsScene and a linear scan ===\n";
    out << "command: " << info.command << "\n";
    std::snprintf(buf, sizeof buf,
                  "views of 1920x1080 logical pixels at a device pixel ratio of %g", info.ratio);
    out << "nproc: " << info.cpus << "; " << buf;
    for (const double ratio : info.scaled) {
        // The device size follows from the logical one: a ratio of 2 gives 3840x2160.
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
        // The column widths here must match those of the row format below, or the headings drift
        // away from their figures.
        std::snprintf(buf, sizeof buf, "%-24s %12s %12s %12s %12s | %9s %9s %9s\n", "scenario",
                      kPeers[0].c_str(), kPeers[1].c_str(), kPeers[2].c_str(), kPeers[3].c_str(),
                      "grown/P", "bulk/P", "scan/P");
        out << buf;
        for (const Row& row : all_rows(info.scaled)) {
            const Result* r[4];
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                r[i] = find_result(row.name(), kPeers[i], n);
                any = any || r[i];
            }
            // Rows that no implementation was measured on at this size are dropped instead of
            // printed as a line of dashes.
            if (!any) continue;
            std::string ratios[3];
            for (int i = 1; i < 4; ++i) {
                // A skipped run has a record but no events, so its figures must not enter a ratio.
                // A run cut short has events and still counts.
                const bool usable = r[0] && r[i] && r[0]->events > 0 && r[i]->events > 0;
                // The peer is divided by Pintavo: 50 us against 2 us gives "25x".
                ratios[i - 1] =
                    usable ? format_ratio(pick(*r[i], row.pick), pick(*r[0], row.pick)) : "-";
            }
            // The strings returned by cell live until the end of this statement, so their c_str
            // pointers hold while snprintf reads them.
            std::snprintf(buf, sizeof buf, "%-24s %12s %12s %12s %12s | %9s %9s %9s\n",
                          row.label.c_str(), cell(r[0], row).c_str(), cell(r[1], row).c_str(),
                          cell(r[2], row).c_str(), cell(r[3], row).c_str(), ratios[0].c_str(),
                          ratios[1].c_str(), ratios[2].c_str());
            out << buf;
        }
        // Filed at n = 0 because it does not depend on the drawing, and repeated under each size
        // to be read against the full repaint row.
        if (const Result* floor = find_result(scenario_name(Scenario::fill), "qimage", 0)) {
            std::snprintf(buf, sizeof buf, "%-24s %12s   (QImage::fill of the same image)\n",
                          "repaint floor", format_time(floor->median_us).c_str());
            out << buf;
        }
        // The map sorts by scenario before peer, so the outer loop over peers is what groups the
        // notes by implementation. Notes are shown for all four, details for Pintavo alone.
        for (int i = 0; i < 4; ++i) {
            for (const auto& [key, r] : results()) {
                if (std::get<0>(key) != n || std::get<2>(key) != kPeers[i]) continue;
                if (!r.note.empty())
                    out << "  " << kPeers[i] << " " << std::get<1>(key) << ": " << r.note << "\n";
                if (i == 0 && !r.detail.empty())
                    out << "  " << std::get<1>(key) << ": " << r.detail << "\n";
            }
        }
        // Summed over every peer and scenario at this size.
        int missed = 0;
        for (const auto& [key, r] : results()) {
            if (std::get<0>(key) == n) missed += r.missed_paints;
        }
        if (missed) out << "  paints that never came: " << missed << "\n";
        out << "  most rounds of QCoreApplication::processEvents before a view painted:";
        // Stops before the fourth peer, the scan, which has no view to paint.
        for (int i = 0; i < 3; ++i) {
            int most = 0;
            for (const auto& [key, r] : results()) {
                if (std::get<0>(key) == n && std::get<2>(key) == kPeers[i])
                    most = std::max(most, r.max_rounds);
            }
            out << " " << kPeers[i] << " " << most << (i < 2 ? "," : "\n");
        }
        // Pintavo's answers are the reference, so without them there is nothing to compare and the
        // block is left out.
        const auto ref = answer_sets().find({n, kPeers[0]});
        if (ref != answer_sets().end()) {
            const Answers& expected = ref->second.answers;
            std::size_t picked = 0;
            for (const std::vector<Index>& set : expected.picked)
                picked += set.size();
            out << "  agreement with Pintavo at " << ref->second.probes.size()
                << " points, half at random and half beside items' edges, where Pintavo's pick "
                   "squares caught "
                << picked << " items in all:\n";
            for (int i = 1; i < 4; ++i) {
                const auto other = answer_sets().find({n, kPeers[i]});
                if (other == answer_sets().end()) continue;
                const Answers& got = other->second.answers;
                int hit = 0, sets = 0;
                std::size_t extra = 0, missing = 0;
                for (std::size_t k = 0; k < expected.picked.size(); ++k) {
                    // Adds 1 when the two differ. An item against none counts as a difference,
                    // none against none does not.
                    hit += expected.under_pointer[k] != got.under_pointer[k];
                    const auto& want = expected.picked[k];
                    const auto& have = got.picked[k];
                    if (want == have) continue;
                    ++sets;
                    std::vector<Index> diff;
                    // Needs both lists ascending, as Answers keeps them. If Pintavo caught {1, 2,
                    // 4} and the peer {2, 3, 4, 5}, this pass finds 3 and 5, so extra grows by 2,
                    // and the next pass finds 1, so missing grows by 1.
                    std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                                        std::back_inserter(diff));
                    extra += diff.size();
                    // The inserter appends, so without this the extra items would be counted as
                    // missing too.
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
    if (!edge_case_results().empty()) {
        out << "\nHand-made drawing on the borders of the drawn-area rules (lines of no length, "
               "points one pixel away, inside hollow and filled shapes, text boxes):\n";
        for (const auto& [peer, e] : edge_case_results()) {
            int hit = 0, pickd = 0;
            // The conditional yields one of the two counters itself, and that one is incremented.
            for (const Disagreement& d : e.found)
                ++(d.pick ? pickd : hit);
            out << "  " << peer << " against pintavo at " << e.probes << " points: " << hit
                << " item-under-pointer and " << pickd << " pick-square answers differ\n";
            std::size_t shown = 0;
            for (const Disagreement& d : e.found) {
                // Lists at most 20 disagreements for each peer; the 21st prints the dots and ends
                // the list. The counts above still cover them all.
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
    // Limits are in microseconds, so 1 ms is 1000 and 20 ms is 20000. The text states the limit
    // again, and the two have to be changed together.
    const struct {
        const char* what;
        Scenario scenario;
        Row::Pick pick;
        double limit_us;
    } goals_at_big[] = {
        {"ingest p99 <= 100 us", Scenario::ingest, Row::Pick::p99, 100},
        {"rect drag p99 <= 100 us", Scenario::rect_drag, Row::Pick::p99, 100},
        {"item under pointer <= 2 us", Scenario::hit, Row::Pick::mean, 2},
        {"tag by overlap <= 2 us", Scenario::overlap, Row::Pick::mean, 2},
        {"group drag step <= 1 ms", Scenario::group_drag, Row::Pick::p99, 1000},
        {"delete every item <= 20 ms", Scenario::delete_all, Row::Pick::median, 20000},
    };
    for (const auto& g : goals_at_big) {
        print_goal(out, g.what, find_result(scenario_name(g.scenario), kPeers[0], big), g.pick,
                   g.limit_us, at_most);
    }
    out << "Dense drawings (Pintavo): every gesture within a frame, p99 <= 16 ms:\n";
    for (const Drawing drawing : kDenseDrawings) {
        // The explicit type on the first size lets the braced list have a single element type,
        // since mid and big are std::size_t.
        for (const std::size_t n : {std::size_t{10000}, mid, big}) {
            for (const Scenario part :
                 {Scenario::press, Scenario::drag, Scenario::release, Scenario::freehand}) {
                const std::string scenario = scenario_name(part, drawing);
                std::snprintf(buf, sizeof buf, "%s at %zu", scenario.c_str(), n);
                // buf can serve as the label because print_goal formats into a buffer of its own.
                // The limit of 16000 us is the 16 ms of the heading.
                print_goal(out, buf, find_result(scenario, kPeers[0], n), Row::Pick::p99, 16000,
                           at_most);
            }
            for (const double ratio : info.scaled) {
                // Freehand is absent here, as it is from the scaled rows of all_rows.
                for (const Scenario part : {Scenario::press, Scenario::drag, Scenario::release}) {
                    const std::string scenario = scenario_name(part, drawing, ratio);
                    std::snprintf(buf, sizeof buf, "%s at %zu", scenario.c_str(), n);
                    print_goal(out, buf, find_result(scenario, kPeers[0], n), Row::Pick::p99, 16000,
                               at_most);
                }
            }
        }
    }
    if (const Result* stroke = find_result(scenario_name(Scenario::stroke), "qpainter", 0)) {
        out << "  stroke floor: " << format_time(stroke->median_us)
            << " an item painted by Qt, antialiased, on one thread (" << stroke->detail << ")\n";
    }
    out << "Growth, Pintavo at 10^6 over 10^3 (goal: within 3x):\n";
    for (const auto& [scenario, p] :
         {std::pair{Scenario::ingest, Row::Pick::p99},
          std::pair{Scenario::rect_drag, Row::Pick::p99}, std::pair{Scenario::hit, Row::Pick::mean},
          std::pair{Scenario::overlap, Row::Pick::mean}}) {
        const std::string name = scenario_name(scenario);
        const Result* a = find_result(name, kPeers[0], small);
        const Result* b = find_result(name, kPeers[0], big);
        // Growth needs both ends, so a scenario lacking either size is passed over without a line.
        // With 1.2 us at 10^3 and 3 us at 10^6 the line shows "2.50x".
        if (!a || !b || a->events == 0 || b->events == 0) continue;
        std::snprintf(buf, sizeof buf, "  %-12s %s\n", name.c_str(),
                      format_ratio(pick(*b, p), pick(*a, p)).c_str());
        out << buf;
    }
    out << "Against QGraphicsScene at N = 10^5 (goals: ingest, group drag >= 20x; item under "
           "pointer, overlap >= 10x; bytes >= 10x; full repaint >= 5x):\n";
    // Ingest and group drag are compared by median here, although their goals at 10^6 are judged
    // by p99. The goals stand only in the heading, and no verdict is printed beside the ratios.
    for (const auto& [scenario, p] :
         {std::pair{Scenario::ingest, Row::Pick::median}, std::pair{Scenario::hit, Row::Pick::mean},
          std::pair{Scenario::overlap, Row::Pick::mean},
          std::pair{Scenario::group_drag, Row::Pick::median},
          std::pair{Scenario::bytes, Row::Pick::value},
          std::pair{Scenario::repaint, Row::Pick::median}}) {
        const std::string name = scenario_name(scenario);
        const Result* ours = find_result(name, kPeers[0], mid);
        if (!ours || ours->events == 0) continue;
        std::snprintf(buf, sizeof buf, "  %-12s", name.c_str());
        out << buf;
        // Just the two ways of filling a QGraphicsScene; the scan is left out. If one of them has
        // no figure, the other is still printed.
        for (const std::string& peer : {kPeers[1], kPeers[2]}) {
            const Result* theirs = find_result(name, peer, mid);
            if (!theirs || theirs->events == 0) continue;
            out << " " << peer << " " << format_ratio(pick(*theirs, p), pick(*ours, p));
        }
        out << "\n";
    }
}

}  // namespace bench
