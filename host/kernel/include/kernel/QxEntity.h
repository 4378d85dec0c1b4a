// Entities: kernel objects with a graphics record (made on demand), a name, modeller
// attributes and a second colour. Items, occurrences, layers and filters are entities.
#pragma once

#include "base/QxWideString.h"
#include "kernel/QxObject.h"

#include <cstdint>
#include <memory>
#include <vector>

// An RGB colour, each component clamped to 0..1 when built.
struct QxRgbColor {
  float red = 0.0f, green = 0.0f, blue = 0.0f;

  QxRgbColor() = default;
  QxRgbColor(float r, float g, float b);
  bool operator==(const QxRgbColor&) const = default;
};

// How an entity shows: layer and style indices (0xFFFF for none), flags (bit 0 shown, bit 2
// hidden), the physical-property index, two ids and the entity's name.
struct QxGraphics {
  static constexpr std::uint16_t kNoLayer = 0xFFFF;
  static constexpr std::uint16_t kNoStyle = 0xFFFF;
  static constexpr std::uint16_t kShown = 0x1;
  static constexpr std::uint16_t kHidden = 0x4;

  std::uint16_t layer = kNoLayer;
  std::uint16_t style = kNoStyle;
  std::uint16_t flags = kShown;
  std::int32_t physicalProperty = -1;
  std::int32_t id = 0;         // first id (the element's ordinal in its file)
  std::int32_t secondId = -1;  // second id (the element id)
  QxWideString name;

  bool IsHidden() const { return (flags & kHidden) != 0 || (flags & kShown) == 0; }
};

// One named value of a modeller attribute.
class QxSingleModellerAttribute {
 public:
  QxSingleModellerAttribute() = default;
  explicit QxSingleModellerAttribute(const QxWideString& title) : title_(title) {}
  void SetTitle(const QxWideString& title) { title_ = title; }
  void SetValue(const QxWideString& value) { value_ = value; }
  const QxWideString& GetTitle() const { return title_; }
  const QxWideString& GetValue() const { return value_; }

 private:
  QxWideString title_;
  QxWideString value_;
};

// A titled group of single attributes attached to an entity.
class QxModellerAttribute {
 public:
  QxModellerAttribute() = default;
  explicit QxModellerAttribute(const QxWideString& title) : title_(title) {}
  void SetTitle(const QxWideString& title) { title_ = title; }
  const QxWideString& GetTitle() const { return title_; }
  void AddSingleAttribute(const QxSingleModellerAttribute& single) { singles_.push_back(single); }
  const std::vector<QxSingleModellerAttribute>& GetSingleAttributes() const { return singles_; }

 private:
  QxWideString title_;
  std::vector<QxSingleModellerAttribute> singles_;
};

class QxEntity : public QxMemoryManageableObject {
  QX_CLASS(QxEntity, 1000100, QxMemoryManageableObject)
 public:
  QxEntity() = default;
  // Copies carry the graphics record and attributes.
  QxEntity(const QxEntity& other);
  ~QxEntity() override;

  // The graphics record, made on demand (layer 0xFFFF, style 0xFFFF, flags 1, second id -1).
  QxGraphics* GetGraphics();
  const QxGraphics* FindGraphics() const { return graphics_.get(); }
  bool HasGraphics() const { return graphics_ != nullptr; }
  // Replaces the graphics record (the name moves along with it when the new one has none).
  void SetGraphics(const QxGraphics& graphics);

  // The name is the graphics record's.
  void SetName(const QxWideString& name);
  QxWideString GetName() const;

  // Takes the attribute over.
  void AddModellerAttribute(QxModellerAttribute* attribute);
  const std::vector<std::unique_ptr<QxModellerAttribute>>* GetModellerAttributes() const;

  // The second colour; `replace` false keeps a colour already set.
  void SetSecondColor(const QxRgbColor& colour, bool replace, bool set);
  const QxRgbColor* GetSecondColor() const;

 private:
  struct Extras {
    std::vector<std::unique_ptr<QxModellerAttribute>> attributes;
    bool hasSecondColour = false;
    QxRgbColor secondColour;
  };
  Extras& GetExtras();

  std::unique_ptr<QxGraphics> graphics_;
  std::unique_ptr<Extras> extras_;  // rarely used, so made on demand
};

// Occurrences, filters and layers are named through the same operations.
using QxNamedObject = QxEntity;
