// The kernel context and its tables: colours, display styles, physical properties, layers and
// coordinate systems, the current model file and the host's I/O block. Tables are hashed and
// FindOrAdd gives equal indices for equal values for the context's whole life.
#pragma once

#include "kernel/QxEntity.h"
#include "kernel/QxItems.h"
#include "kernel/QxTArray.h"
#include "kernel/QxTHashMap.h"
#include "kernel/QxTransformation.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QxModelFile;

// The first size of the look-ups from a table's values to their indexes, which grow with the table.
inline constexpr std::uint32_t kQxTableIndexBuckets = 61;
inline constexpr int kQxTableIndexBlock = 32;

// The colour table: index of each distinct colour.
class QxColorTable {
 public:
  // The index of `colour`, added when new; -1 only when the table cannot grow.
  int FindOrAdd(const QxRgbColor& colour);
  int GetCount() const { return static_cast<int>(colours_.size()); }
  const QxRgbColor* Get(int index) const;

 private:
  std::vector<QxRgbColor> colours_;
  // Key: the three components' bits.
  QxTHashMap<std::uint64_t, int, QxIndexHash> index_{kQxTableIndexBuckets, kQxTableIndexBlock,
                                                     QxHashTableSize::Grows};
};

// A display style: colour index (0xFFFFFFFF for none), dash pattern, line width, transparency
// byte (opacity: 255 opaque) and flags.
class QxGraphicsStyle {
 public:
  QxGraphicsStyle() = default;
  QxGraphicsStyle(std::uint32_t colourIndex, int reserved, const QxTArray<float>& linePattern,
                  double lineWidth, std::uint8_t transparency, std::uint8_t flags);
  // The continuous line pattern: no dashes.
  static const QxTArray<float>& GetDefaultLinePattern();

  std::uint32_t GetColorIndex() const { return colour_index_; }
  const QxTArray<float>& GetLinePattern() const { return line_pattern_; }
  double GetLineWidth() const { return line_width_; }
  std::uint8_t GetTransparency() const { return transparency_; }
  std::uint8_t GetFlags() const { return flags_; }
  bool operator==(const QxGraphicsStyle& other) const;

 private:
  std::uint32_t colour_index_ = 0xFFFFFFFF;
  QxTArray<float> line_pattern_;
  double line_width_ = 1.0;
  std::uint8_t transparency_ = 255;
  std::uint8_t flags_ = 0;
};

// Display styles, stored in 16 bits: at most 0xFFFF styles, 0xFFFF meaning none.
class QxStyleTable {
 public:
  static constexpr int kNone = 0xFFFF;
  // The index of `style`, added when new; 0xFFFF when the table is full.
  int FindOrAdd(const QxGraphicsStyle& style, int reserved = 0);
  int GetCount() const { return static_cast<int>(styles_.size()); }
  const QxGraphicsStyle* Get(int index) const;

 private:
  std::vector<QxGraphicsStyle> styles_;
  std::unordered_multimap<std::uint64_t, int> index_;  // key: hash of the style
};

// A material by its density.
class QxPhysicalProperty {
 public:
  explicit QxPhysicalProperty(double density = 0.0) : density_(density) {}
  double GetDensity() const { return density_; }
  bool operator==(const QxPhysicalProperty&) const = default;

 private:
  double density_;
};

class QxPhysicalPropertyTable {
 public:
  // The index of an equal property, or of the one added; -1 for a density that is not finite.
  int Add(const QxPhysicalProperty& property);
  int GetCount() const { return static_cast<int>(properties_.size()); }
  const QxPhysicalProperty* Get(int index) const;

 private:
  std::vector<QxPhysicalProperty> properties_;
  QxTHashMap<std::uint64_t, int, QxIndexHash> index_{kQxTableIndexBuckets, kQxTableIndexBlock,
                                                     QxHashTableSize::Grows};  // key: the density's bits
};

// A layer: name, number and a record whose first value the caller gives. It enters the current
// context's layer list when it is made, so it lives as long as the context.
class QxLayer : public QxEntity {
  QX_CLASS(QxLayer, 1000300, QxEntity)
 public:
  struct Record {
    std::uint32_t kind = 0;
  };
  QxLayer(const QxWideString& name, int number, const Record& record);

  int GetNumber() const { return number_; }
  void SetNumber(int number) { number_ = number; }
  const Record& GetRecord() const { return record_; }
  // The layer's description as 8-bit text; empty when it has none.
  const std::string& GetDescription() const { return description_; }
  void SetDescription(std::string description) { description_ = std::move(description); }

 private:
  int number_;
  Record record_;
  std::string description_;
};

// The kernel context.
class QxContext {
 public:
  QxContext();
  ~QxContext();
  QxContext(const QxContext&) = delete;
  QxContext& operator=(const QxContext&) = delete;

  QxColorTable& GetColorTable() { return colours_; }
  QxStyleTable& GetStyleTable() { return styles_; }
  QxPhysicalPropertyTable& GetPhysicalPropertyTable() { return physical_; }

  QxModelFile* GetCurrentModelFile() const { return current_model_file_; }
  // Not owned: the model file belongs to whoever made it.
  void SetCurrentModelFile(QxModelFile* modelFile) { current_model_file_ = modelFile; }

  // The host's I/O block (112 bytes), copied.
  static constexpr std::size_t kIoBlockSize = 112;
  void SetIoAndProgress(const void* block);
  const unsigned char* GetIoAndProgress() const { return has_io_ ? io_block_ : nullptr; }
  // The colour of display style `style` (an index of the style table), or null.
  const QxRgbColor* FindStyleColour(int style) const;
  // Whether the host asked to stop: the 32-bit flag that the block's last slot points to.
  bool IsStopRequested() const;

  // Coordinate systems: the index of an equal one (every value within `tolerance`), or of
  // `system` appended (the table takes a reference).
  int AddCoordinateSystem(QxCoordinateSystem* system, double tolerance);
  const std::vector<QxSmartPtr<QxCoordinateSystem>>& GetCoordinateSystems() const {
    return coordinate_systems_;
  }

  void AddLayer(QxLayer* layer) { layers_.emplace_back(layer); }
  const std::vector<QxSmartPtr<QxLayer>>& GetLayers() const { return layers_; }

 private:
  QxColorTable colours_;
  QxStyleTable styles_;
  QxPhysicalPropertyTable physical_;
  QxModelFile* current_model_file_ = nullptr;
  unsigned char io_block_[kIoBlockSize] = {};
  bool has_io_ = false;
  std::vector<QxSmartPtr<QxCoordinateSystem>> coordinate_systems_;
  // Coordinate systems by the grid cell of their translation (cells of kCoordinateCell), so
  // that a match within tolerance looks at a few candidates only.
  static constexpr double kCoordinateCell = 1e-6;
  std::unordered_multimap<std::uint64_t, int> coordinate_index_;
  std::vector<QxSmartPtr<QxLayer>> layers_;
};

// The current kernel context; null when none was made.
extern QxContext* QxCurrentContext;

// Makes a context current for its lifetime (hosts and tests), restoring the former one after.
class QxScopedContext {
 public:
  QxScopedContext() : former_(QxCurrentContext) { QxCurrentContext = &context_; }
  ~QxScopedContext() { QxCurrentContext = former_; }
  QxScopedContext(const QxScopedContext&) = delete;
  QxScopedContext& operator=(const QxScopedContext&) = delete;
  QxContext& Get() { return context_; }

 private:
  QxContext context_;
  QxContext* former_;
};
