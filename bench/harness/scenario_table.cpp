/*
 * Answers what the rest of the benchmark asks of the scenario table: which row a name means, which
 * drawings and peers the row runs on, and what its results are called. The peer list starts from
 * the drawing check, so a row gets no peers on a drawing that it does not cover. The JSON form
 * carries enums as words and adds the dense drawings' suffixes and labels, so that its readers
 * need no copy of either.
 */
#include "bench/harness/scenario_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace bench {
namespace {

// On the dense drawings the bulk-built scene is left out: it picks and raises as the grown
// one does.
constexpr PeerKind kDensePeers[] = {PeerKind::pintavo, PeerKind::scene_grown, PeerKind::scan};

const char* pick_text(Pick p) {
    switch (p) {
        case Pick::none:
            return "none";
        case Pick::mean:
            return "mean";
        case Pick::median:
            return "median";
        case Pick::p99:
            return "p99";
        case Pick::value:
            return "value";
    }
    return "none";
}

const char* drawings_text(Drawings d) {
    switch (d) {
        case Drawings::none:
            return "none";
        case Drawings::mix:
            return "mix";
        case Drawings::dense:
            return "dense";
        case Drawings::mix_and_dense:
            return "mix_and_dense";
    }
    return "none";
}

// A null pointer becomes JSON null and keeps its key in the object, where fromUtf8 alone would
// turn it into an empty string.
QJsonValue text_or_null(const char* s) {
    return s ? QJsonValue(QString::fromUtf8(s)) : QJsonValue();
}

}  // namespace

// The first match wins. An unknown name ends the process, so callers use the row without checking
// it.
const ScenarioRow& scenario_row(std::string_view name) {
    for (const ScenarioRow& row : scenario_table()) {
        if (name == row.name) return row;
    }
    std::cerr << "pintavo_bench: no scenario called " << name << "\n";
    std::abort();
}

// Follows one link only: if the row named by part_of is itself a part, that row is returned as it
// is.
const ScenarioRow& measured_by(const ScenarioRow& row) {
    return row.part_of ? scenario_row(row.part_of) : row;
}

// Every drawing but the mix counts as dense, and a row with Drawings::none runs on neither kind.
bool runs_on(const ScenarioRow& row, Drawing drawing) {
    const Drawings d = row.drawings;
    return drawing == Drawing::mix ? d == Drawings::mix || d == Drawings::mix_and_dense
                                   : d == Drawings::dense || d == Drawings::mix_and_dense;
}

std::vector<PeerKind> peers_for(const ScenarioRow& row, Drawing drawing) {
    std::vector<PeerKind> out;
    if (!runs_on(row, drawing)) return out;
    const std::span<const PeerKind> all =
        drawing == Drawing::mix ? std::span<const PeerKind>(kAllPeers) : kDensePeers;
    for (const PeerKind kind : all) {
        // A row that needs a view leaves out the scan: on a dense drawing it gets pintavo and
        // scene_grown, in that order.
        if (!row.needs_view || kind != PeerKind::scan) out.push_back(kind);
    }
    return out;
}

std::string ratio_suffix(double ratio) {
    if (ratio == 1) return {};
    char buf[32];
    // %g drops trailing zeros, so 2 gives "_x2" and 1.5 gives "_x1.5".
    std::snprintf(buf, sizeof buf, "_x%g", ratio);
    return buf;
}

std::string scenario_name(const ScenarioRow& row, Drawing d, double ratio) {
    return row.name + drawing_suffix(d) + ratio_suffix(ratio);
}

std::string scenario_table_json() {
    QJsonArray rows;
    for (const ScenarioRow& row : scenario_table()) {
        QJsonArray shown;
        for (const Pick p : row.shown) {
            // Slots holding none are left out, so the array can be shorter than the row's own
            // list.
            if (p != Pick::none) shown.append(pick_text(p));
        }
        rows.append(QJsonObject{
            {"name", row.name},
            {"part_of", text_or_null(row.part_of)},
            {"drawings", drawings_text(row.drawings)},
            {"peer", text_or_null(row.peer)},
            {"needs_view", row.needs_view},
            {"on_scaled_screens", row.on_scaled_screens},
            {"label", text_or_null(row.label)},
            {"unit", row.unit == Unit::time    ? "time"
                     : row.unit == Unit::bytes ? "bytes"
                                               : "seconds"},
            {"shown", shown},
            {"plot", text_or_null(row.plot)},
            {"figure_counter", row.figure_counter},
            {"figure_scale", row.figure_scale},
            {"p99_counter", text_or_null(row.p99_counter)},
        });
    }
    QJsonArray drawings;
    for (const Drawing d : kDenseDrawings) {
        drawings.append(QJsonObject{{"suffix", QString::fromStdString(drawing_suffix(d))},
                                    {"label", QString::fromStdString(drawing_label(d))}});
    }
    const QJsonObject table{{"scenarios", rows}, {"dense_drawings", drawings}};
    return QJsonDocument(table).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace bench
