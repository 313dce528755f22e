#pragma once

#include "bench/peers/peer.h"
#include "canvas_view/canvas_view.h"

namespace bench {

// Pintavo's own surface inside its view, driven through the surface's public operations
// just as the drawing window drives them.
class PintavoPeer : public Peer {
  public:
    PintavoPeer();

    std::string name() const override { return "pintavo"; }
    void add(const MixItem& item) override;
    void reshape_last(canvas::Point a, canvas::Point b) override;
    std::optional<Index> item_at(canvas::Point p) override;
    void tag_overlapping(const canvas::Box& box) override;
    void tag(Index item) override;
    std::vector<Index> tagged() const override;
    void raise_tagged() override;
    void move_tagged(int dx, int dy) override;
    void untag() override;
    void rest() override;
    void delete_all() override;
    std::size_t size() const override { return view_.surface().size(); }
    QWidget* view() override { return &view_; }
    bool render(QImage& image) override;
    std::uint64_t items_painted() const override;

  private:
    canvas_view::CanvasView view_;
    canvas::ItemId first_;  // the identifier of item 0
};

}  // namespace bench
