#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/drawings/item_mix.h"

// One implementation of a retained drawing under measurement. Every implementation keeps
// items in a stacking order with new ones on top, finds the topmost item within one pixel
// of a point, tags the items whose drawn area overlaps a box, and raises, moves and untags
// the tagged group, so that the same scenarios run on each. Items are named by their place
// in the order of creation since the last delete_all.
namespace bench {

using Index = std::uint32_t;

class Peer {
  public:
    virtual ~Peer() = default;

    virtual std::string name() const = 0;
    // Creates every item of the drawing in order, as the implementation is meant to be
    // filled; the default adds them one by one.
    virtual void build(const std::vector<MixItem>& mix);
    virtual void add(const MixItem& item) = 0;
    // Restyles and reshapes the item added last, a rectangle, as the rectangle tool does at
    // each motion of its drag.
    virtual void reshape_last(canvas::Point a, canvas::Point b) = 0;

    virtual std::optional<Index> item_at(canvas::Point p) = 0;
    virtual void tag_overlapping(const canvas::Box& box) = 0;
    virtual void tag(Index item) = 0;
    virtual void tag_all(const std::vector<Index>& items);
    virtual std::vector<Index> tagged() const = 0;  // ascending
    virtual void raise_tagged() = 0;
    virtual void move_tagged(int dx, int dy) = 0;
    virtual void untag() = 0;
    // What the view does once a drag has rested a moment; nothing for most implementations.
    virtual void rest() {}
    virtual void delete_all() = 0;
    virtual std::size_t size() const = 0;

    // The widget that shows the drawing and the one that receives its paint events, or
    // nullptr for an implementation without a view.
    virtual QWidget* view() { return nullptr; }
    virtual QWidget* painted_widget() { return view(); }
    // Paints every item that reaches into the image from scratch, background included;
    // false for an implementation that cannot paint.
    virtual bool render(QImage& image);
    // How many times the view has painted an item so far, for an implementation that counts
    // it, or 0.
    virtual std::uint64_t items_painted() const { return 0; }
};

enum class PeerKind { pintavo, scene_grown, scene_bulk, scan };
inline constexpr PeerKind kAllPeers[] = {PeerKind::pintavo, PeerKind::scene_grown,
                                         PeerKind::scene_bulk, PeerKind::scan};

std::unique_ptr<Peer> make_peer(PeerKind kind);
std::string peer_name(PeerKind kind);

// The options and colour texts that Pintavo's surface takes for an item.
std::string colour_text(canvas::Colour c);

}  // namespace bench
