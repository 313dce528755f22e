#pragma once

#include "bench/peers/peer.h"
#include "canvas/surface.h"

namespace bench {

// The plain answer with no index: a vector of items in stacking order, bottom first, tested
// one by one with the canvas's drawn-area geometry. It has no view.
class ScanPeer : public Peer {
  public:
    std::string name() const override { return "scan"; }
    void add(const MixItem& item) override;
    void reshape_last(canvas::Point a, canvas::Point b) override;
    std::optional<Index> item_at(canvas::Point p) override;
    void tag_overlapping(const canvas::Box& box) override;
    void tag(Index item) override;
    void tag_all(const std::vector<Index>& items) override;
    std::vector<Index> tagged() const override;
    void raise_tagged() override;
    void move_tagged(int dx, int dy) override;
    void untag() override;
    void delete_all() override;
    std::size_t size() const override { return items_.size(); }

  private:
    struct Item {
        canvas::Point p[2];
        Index index;
        std::uint32_t text;  // into texts_, for texts only
        std::uint16_t width;
        canvas::Kind kind;
        bool filled;
        bool tagged = false;
    };
    canvas::Shape shape(const Item& item) const;

    std::vector<Item> items_;  // bottom first
    std::vector<canvas::TextExtents> texts_;
    Index next_index_ = 0;
};

}  // namespace bench
