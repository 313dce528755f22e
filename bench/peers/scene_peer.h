#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <memory>

#include "bench/peers/peer.h"

namespace bench {

class BandItem;

// Qt's own item scene, the choice a Qt developer would make instead: one custom
// QGraphicsItem per item, whose shape() is the exact drawn area and whose paint() draws it
// as Pintavo does, shown by a QGraphicsView. The stacking order is the items' z values,
// each new item taking the next one; the group is a list of items.
class ScenePeer : public Peer {
  public:
    // A drawing grows from empty in a default scene, whose index follows it while it is
    // drawn and looked at; a bulk build fixes the scene rect first and adds everything
    // before the first look.
    enum class Build { grown, fixed_rect };
    explicit ScenePeer(Build how);
    ~ScenePeer() override;

    std::string name() const override;
    void build(const std::vector<MixItem>& mix) override;
    void add(const MixItem& item) override;
    void reshape_last(canvas::Point a, canvas::Point b) override;
    std::optional<Index> item_at(canvas::Point p) override;
    void tag_overlapping(const canvas::Box& box) override;
    void tag(Index item) override;
    std::vector<Index> tagged() const override;
    void raise_tagged() override;
    void move_tagged(int dx, int dy) override;
    void untag() override;
    void delete_all() override;
    std::size_t size() const override { return items_.size(); }
    QWidget* view() override { return &view_; }
    QWidget* painted_widget() override { return view_.viewport(); }
    bool render(QImage& image) override;

  private:
    BandItem* create(const MixItem& item);
    void join_group(BandItem* item);

    Build how_;
    QGraphicsScene scene_;
    QGraphicsView view_;
    std::vector<BandItem*> items_;  // by index; the scene owns them
    std::vector<BandItem*> group_;
    double next_z_ = 0;
};

}  // namespace bench
