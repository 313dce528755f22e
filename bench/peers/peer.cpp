/*
 * Supplies the fallbacks for peers without a quicker way of their own, and turns a PeerKind into
 * an object or a name. Both scene kinds come from one class and differ in the build mode passed to
 * it. The names given here are the same texts that the classes return from name().
 */
#include "bench/peers/peer.h"

#include <cstdio>

#include "bench/peers/pintavo_peer.h"
#include "bench/peers/scan_peer.h"
#include "bench/peers/scene_peer.h"

namespace bench {

void Peer::build(const std::vector<MixItem>& mix) {
    for (const MixItem& s : mix)
        add(s);
}

void Peer::tag_all(const std::vector<Index>& items) {
    for (const Index i : items)
        tag(i);
}

bool Peer::render(QImage&) {
    return false;
}

std::unique_ptr<Peer> make_peer(PeerKind kind) {
    switch (kind) {
        case PeerKind::pintavo:
            return std::make_unique<PintavoPeer>();
        case PeerKind::scene_grown:
            return std::make_unique<ScenePeer>(ScenePeer::Build::grown);
        case PeerKind::scene_bulk:
            return std::make_unique<ScenePeer>(ScenePeer::Build::fixed_rect);
        case PeerKind::scan:
            return std::make_unique<ScanPeer>();
    }
    // Reached only with a value that is none of the enumerators, since each case above returns.
    return nullptr;
}

std::string peer_name(PeerKind kind) {
    switch (kind) {
        case PeerKind::pintavo:
            return "pintavo";
        case PeerKind::scene_grown:
            return "scene_grown";
        case PeerKind::scene_bulk:
            return "scene_bulk";
        case PeerKind::scan:
            return "scan";
    }
    return "?";
}

std::string colour_text(canvas::Colour c) {
    // Room for '#', two hex digits for each of three channels and the terminator: red 255, green
    // 0, blue 16 gives #ff0010.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", canvas::red(c), canvas::green(c),
                  canvas::blue(c));
    return buf;
}

}  // namespace bench
