// The model walk: an explicit stack of nodes still to visit.
#include "kernel/QxWalk.h"

#include "kernel/QxTransformation.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The graphics of a node from its own record and its holder's effective graphics.
QxGraphics Inherit(const QxGraphics* own, const QxGraphics& holder, bool isRoot) {
  QxGraphics g = own != nullptr ? *own : QxGraphics{};
  if (own == nullptr) g.name = QxWideString();
  if (isRoot) return g;
  if (g.layer == QxGraphics::kNoLayer) g.layer = holder.layer;
  if (g.style == QxGraphics::kNoStyle) g.style = holder.style;
  if (g.physicalProperty < 0) g.physicalProperty = holder.physicalProperty;
  if (holder.IsHidden())
    g.flags = static_cast<std::uint16_t>((g.flags & ~QxGraphics::kShown) | QxGraphics::kHidden);
  return g;
}

}  // namespace

void QxWalkModel(const QxProductOccurrence& root, const std::function<bool(const QxWalkNode&)>& visit) {
  const QxFilter* filter = root.GetFilter();
  std::vector<QxWalkNode> stack;
  QxWalkNode first;
  first.occurrence = &root;
  first.graphics = Inherit(root.GetEffectiveGraphics(), QxGraphics{}, true);
  first.graphics.name = root.GetEffectiveName();
  stack.push_back(first);
  // The occurrences from the root to the node being visited. Occurrences form no cycles, but an
  // item that stands for an occurrence could close one; such an occurrence is not walked again.
  std::vector<std::pair<int, const QxProductOccurrence*>> path;
  std::unordered_set<const QxProductOccurrence*> onPath;
  while (!stack.empty()) {
    QxWalkNode node = std::move(stack.back());
    stack.pop_back();
    while (!path.empty() && path.back().first >= node.depth) {
      onPath.erase(path.back().second);
      path.pop_back();
    }
    if (node.occurrence != nullptr) {
      if (!onPath.insert(node.occurrence).second) continue;
      path.emplace_back(node.depth, node.occurrence);
    }
    if (filter != nullptr) node.shownByFilter = filter->GetLayerItem().Shows(node.graphics.layer);
    if (!visit(node)) continue;
    // Push in reverse so that the first child is visited first.
    std::vector<QxWalkNode> below;
    auto addItem = [&](const QxRepresentationItem* item) {
      if (item == nullptr) return;
      QxWalkNode n;
      n.item = item;
      n.depth = node.depth + 1;
      QxMatrix placement;
      item->GetPlacement(placement);
      n.world = node.world * placement;
      n.graphics = Inherit(item->FindGraphics(), node.graphics, false);
      below.push_back(std::move(n));
    };
    auto addOccurrence = [&](const QxProductOccurrence* o, const QxMatrix& holderWorld) {
      if (o == nullptr) return;
      QxWalkNode n;
      n.occurrence = o;
      n.depth = node.depth + 1;
      QxMatrix location;
      o->GetEffectiveMatrix(location);
      n.world = holderWorld * location;
      n.graphics = Inherit(o->GetEffectiveGraphics(), node.graphics, false);
      n.graphics.name = o->GetEffectiveName();
      below.push_back(std::move(n));
    };
    if (node.occurrence != nullptr) {
      if (const QxPartDefinition* part = node.occurrence->GetEffectivePartDefinition()) {
        for (const auto& item : part->GetItems())
          addItem(item.Get());
      }
      for (const auto& child : node.occurrence->GetEffectiveChildren())
        addOccurrence(child.Get(), node.world);
    } else if (auto* set = QxDynamicCast<const QxRepresentationItemSet>(node.item)) {
      for (const auto& item : set->GetItems())
        addItem(item.Get());
    } else if (auto* wrapped = QxDynamicCast<const QxOccurrenceItem>(node.item)) {
      addOccurrence(wrapped->GetOccurrence(), node.world);
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it)
      stack.push_back(std::move(*it));
  }
}
