// Entities: graphics records, names, modeller attributes and second colours.
#include "kernel/QxEntity.h"

#include <algorithm>

namespace {
// Written so that NaN fails both comparisons and falls through to 0; 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float v) {
  return v > 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f;
}  // NaN gives 0
}  // namespace

QxRgbColor::QxRgbColor(float r, float g, float b) : red(Clamp01(r)), green(Clamp01(g)), blue(Clamp01(b)) {}

// Deep copy: the graphics record and the attributes are duplicated, so the two entities share
// neither. Extras are allocated here just when the source has them.
QxEntity::QxEntity(const QxEntity& other) : QxMemoryManageableObject(other) {
  if (other.graphics_) graphics_ = std::make_unique<QxGraphics>(*other.graphics_);
  if (other.extras_) {
    Extras& extras = GetExtras();
    for (const auto& attribute : other.extras_->attributes) {
      extras.attributes.push_back(std::make_unique<QxModellerAttribute>(*attribute));
    }
    extras.hasSecondColour = other.extras_->hasSecondColour;
    extras.secondColour = other.extras_->secondColour;
  }
}

QxEntity::~QxEntity() = default;

QxGraphics* QxEntity::GetGraphics() {
  if (!graphics_) graphics_ = std::make_unique<QxGraphics>();
  return graphics_.get();
}

void QxEntity::SetGraphics(const QxGraphics& graphics) {
  // The old name is saved before the record is replaced, and put back if the new record's name has
  // null text. A non-null but empty name does replace it.
  QxWideString name = graphics_ ? graphics_->name : QxWideString();
  graphics_ = std::make_unique<QxGraphics>(graphics);
  if (graphics_->name.Text() == nullptr) graphics_->name = name;
}

void QxEntity::SetName(const QxWideString& name) {
  GetGraphics()->name = name;
}

QxWideString QxEntity::GetName() const {
  return graphics_ ? graphics_->name : QxWideString();
}

// Takes ownership of the attribute; null is ignored and allocates no extras.
void QxEntity::AddModellerAttribute(QxModellerAttribute* attribute) {
  if (attribute != nullptr) GetExtras().attributes.emplace_back(attribute);
}

const std::vector<std::unique_ptr<QxModellerAttribute>>* QxEntity::GetModellerAttributes() const {
  return extras_ ? &extras_->attributes : nullptr;
}

void QxEntity::SetSecondColor(const QxRgbColor& colour, bool replace, bool set) {
  Extras& extras = GetExtras();
  // An existing colour blocks a new one unless replace is true. With set false the call goes
  // through regardless and switches the colour off, so GetSecondColor returns null.
  if (extras.hasSecondColour && !replace && set) return;
  extras.hasSecondColour = set;
  extras.secondColour = colour;
}

const QxRgbColor* QxEntity::GetSecondColor() const {
  return extras_ && extras_->hasSecondColour ? &extras_->secondColour : nullptr;
}

QxEntity::Extras& QxEntity::GetExtras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}
