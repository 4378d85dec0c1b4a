// The model a read fills: product information, product occurrences with their flags, children,
// prototype, location, part definition and layer filter; part definitions; layer filters; the
// model file with its entries and modeller information; post-read processing.
//
// Occurrences form a shared graph without cycles. An instance inherits children, part
// definition, name, graphics and location from its prototype unless it has its own.
#pragma once

#include "base/QxWideString.h"
#include "kernel/QxEntity.h"
#include "kernel/QxItems.h"
#include "kernel/QxTArray.h"

#include <cstdint>
#include <unordered_map>

class QxReadParameters;

// Modeller types of a model file and unit-source codes.
namespace QxModeller {
inline constexpr int kDgn = 55;
inline constexpr int kTransmitFile = 6;
inline constexpr int kUnitSourceDgn = 4;
inline constexpr int kUnitSourceTransmitFile = 54;
}  // namespace QxModeller

// Where a product comes from: a file path and its size and time as the host gives them.
struct QxFileInformation {
  QxWideString path;
};

class QxProductInformationGeneric;

// Product information, a value: modeller type, file information, source file, unit (millimetres
// per master unit) and unit source. Copies keep all of them.
class QxProductInformation : public QxMemoryManageableObject {
  QX_CLASS(QxProductInformation, 1000500, QxMemoryManageableObject)
 public:
  std::int32_t modellerType = 0;  // the first own member; 0 as built

  QxProductInformation() = default;
  QxProductInformation(const QxProductInformation&) = default;
  QxProductInformation& operator=(const QxProductInformation& other);

  // A new copy (count 0), or null when it cannot be allocated.
  QxProductInformationGeneric* Clone(int reserved1 = 0, int reserved2 = 0) const;

  void SetFileInformation(const QxFileInformation& information) { file_ = information; }
  void SetFileInformation(const QxWideString& path) { file_.path = path; }
  const QxFileInformation& GetFileInformation() const { return file_; }
  void SetSourceFile(const QxWideString& path) { source_file_ = path; }
  void SetSourceFile(const QxFileInformation& information) { source_file_ = information.path; }
  const QxWideString& GetSourceFile() const { return source_file_; }

  void SetUnit(double millimetresPerUnit);
  double GetUnit() const { return unit_; }
  bool HasUnit() const { return has_unit_; }
  // With a unit set, writes it to `unit` and answers true; otherwise answers false and leaves
  // `unit` alone. `kind` 4 asks for the length unit, the only kind there is.
  bool QueryUnit(int kind, double& unit) const;
  void SetUnitSource(int source, bool set);
  int GetUnitSource() const { return unit_source_; }

  // The kernel's default value of the units record's last field.
  static std::uint16_t GetDefault2135();

 private:
  QxFileInformation file_;
  QxWideString source_file_;
  double unit_ = 1.0;
  bool has_unit_ = false;
  int unit_source_ = 0;
};

class QxProductInformationGeneric : public QxProductInformation {
  QX_CLASS(QxProductInformationGeneric, 1000501, QxProductInformation)
 public:
  QxProductInformationGeneric() = default;
  QxProductInformationGeneric(const QxProductInformation& other) : QxProductInformation(other) {}  // NOLINT
};

// Occurrence flags: Set ors a value in (5 marks a missing prototype, 2 a prototype of others,
// 0x80 an instance placed by its own location).
class QxOccurrenceFlags {
 public:
  static constexpr std::uint32_t kPrototype = 0x2;
  static constexpr std::uint32_t kMissingPrototype = 0x5;
  static constexpr std::uint32_t kPlacedInstance = 0x80;

  void Set(std::uint32_t value) { value_ |= value; }
  void Clear(std::uint32_t value) { value_ &= ~value; }
  bool Has(std::uint32_t value) const { return (value_ & value) == value; }
  std::uint32_t GetValue() const { return value_; }
  // Brings derived state up to date after the occurrence changed. The stand-in derives nothing
  // from the flags, so every value set (2, 5 and 0x80 included) is kept as it is.
  void Update() {}

 private:
  std::uint32_t value_ = 0;
};

// What a product is made of: representation items and a bounding box (empty as built).
class QxPartDefinition : public QxEntity {
  QX_CLASS(QxPartDefinition, 1000510, QxEntity)
 public:
  QxPartDefinition() = default;
  ~QxPartDefinition() override;
  // Appends `item` (a reference is taken); a null item is accepted and not stored.
  // `reserved` is not used.
  int AddItem(QxRepresentationItem* item, bool reserved = false);
  const QxTArray<QxSmartPtr<QxRepresentationItem>>& GetItems() const { return items_; }
  // Removes item `index`; the later items move down by one.
  void RemoveItem(std::uint32_t index) { items_.RemoveAt(index); }
  const double* GetBox() const { return box_; }  // min x, y, z, max x, y, z

 private:
  QxTArray<QxSmartPtr<QxRepresentationItem>> items_;
  double box_[6] = {1.0, 0.0, 0.0, -1.0, 0.0, 0.0};
};

// The layers a filter shows: when active, only the listed numbers (layer 0xFFFF always shows).
struct QxLayerFilterItem {
  bool active = false;
  QxTArray<std::uint16_t> layers;

  bool Shows(std::uint16_t layer) const;
};

class QxFilter : public QxEntity {
  QX_CLASS(QxFilter, 1000520, QxEntity)
 public:
  QxLayerFilterItem& GetLayerItem() { return layer_item_; }
  const QxLayerFilterItem& GetLayerItem() const { return layer_item_; }
  // The flag byte of the filter's entity item.
  std::uint8_t entityItemFlags = 0;

 private:
  QxLayerFilterItem layer_item_;
};

class QxProductOccurrence : public QxEntity {
  QX_CLASS(QxProductOccurrence, 1000530, QxEntity)
 public:
  // Takes `information` over (a clone when it is counted elsewhere; null: a default one). The
  // further arguments are not used.
  explicit QxProductOccurrence(QxProductInformationGeneric* information, int reserved1 = 0,
                               int reserved2 = 0);
  QxProductOccurrence(const QxProductOccurrence&) = delete;
  ~QxProductOccurrence() override;

  QxProductInformationGeneric& GetProductInformation() { return *information_; }
  const QxProductInformationGeneric& GetProductInformation() const { return *information_; }
  QxOccurrenceFlags& GetFlags() { return flags_; }
  const QxOccurrenceFlags& GetFlags() const { return flags_; }

  // Appends a counted reference to `child`; refuses null and a child that would close a cycle.
  virtual int AddChild(QxProductOccurrence* child);
  const QxTArray<QxSmartPtr<QxProductOccurrence>>& GetChildren() const { return children_; }
  // Edges examined by the cycle tests of this process so far (a cost probe for tests).
  static std::uint64_t CycleSearchSteps();
  // Own children, else the nearest prototype's.
  const QxTArray<QxSmartPtr<QxProductOccurrence>>& GetEffectiveChildren() const;
  // Removes child `index` (the later ones move down).
  void RemoveChild(std::uint32_t index);

  // Holds a counted reference to `prototype`. An own location becomes own x prototype's
  // (effective) location. Refuses a prototype that would close a cycle. The flags are not used.
  int SetPrototype(QxProductOccurrence* prototype, bool reserved1 = false, bool reserved2 = false);
  QxProductOccurrence* GetPrototype() const { return prototype_.Get(); }

  // Holds `location` exclusively (a clone when it is counted elsewhere); replaces everything
  // before, also what SetPrototype combined.
  void SetLocation(QxTransformation* location);
  QxTransformation* GetLocation() const { return location_.Get(); }
  // The own location, else the nearest prototype's; null for none.
  const QxTransformation* GetEffectiveLocation() const;
  // The effective location as a matrix (identity for none).
  void GetEffectiveMatrix(QxMatrix& out) const;

  void SetPartDefinition(QxPartDefinition* part) { part_ = part; }
  QxPartDefinition* GetPartDefinition() const { return part_.Get(); }
  // The slot of the part definition, for callers that fill it in place.
  QxSmartPtr<QxPartDefinition>& GetPartDefinitionSlot() { return part_; }
  // Own part definition, else the nearest prototype's.
  QxPartDefinition* GetEffectivePartDefinition() const;

  void SetFilter(QxFilter* filter) { filter_ = filter; }
  QxFilter* GetFilter() const { return filter_.Get(); }

  // A linked occurrence (counted); refuses one that would close a cycle.
  int SetLink(QxProductOccurrence* link);
  QxProductOccurrence* GetLink() const { return link_.Get(); }
  const QxSmartPtr<QxProductOccurrence>& GetLinkSlot() const { return link_; }

  // Own name, else the nearest prototype's.
  QxWideString GetEffectiveName() const;
  // Own graphics record, else the nearest prototype's; null for none.
  const QxGraphics* GetEffectiveGraphics() const;

 private:
  // Whether linking this occurrence to `target` would close a cycle, that is whether `target`
  // reaches it. Searches down from `target` and up from here by turns, one edge at a time, and
  // stops when either side is exhausted: the cost is at most twice the smaller of the two
  // regions, so an occurrence that nothing links to, or a holder with a few ancestors, links a
  // large subtree in constant time.
  bool WouldCloseCycle(const QxProductOccurrence* target) const;
  void Link(QxProductOccurrence* target);
  void Unlink(QxProductOccurrence* target);

  QxOwnedPtr<QxProductInformationGeneric> information_;
  QxOccurrenceFlags flags_;
  QxTArray<QxSmartPtr<QxProductOccurrence>> children_;
  QxSmartPtr<QxProductOccurrence> prototype_;
  QxSmartPtr<QxProductOccurrence> link_;
  QxOwnedPtr<QxTransformation> location_;
  QxSmartPtr<QxPartDefinition> part_;
  QxSmartPtr<QxFilter> filter_;
  // The occurrences whose children, prototype or link edges end here, with their edge counts.
  std::unordered_map<const QxProductOccurrence*, std::uint32_t> parents_;
};

// A model file's modeller information: the modeller types of its content.
class QxModellerInformation : public QxMemoryManageableObject {
  QX_CLASS(QxModellerInformation, 1000540, QxMemoryManageableObject)
 public:
  explicit QxModellerInformation(int modellerType = 0, int reserved = 0);
  QxModellerInformation* Clone() const { return new QxModellerInformation(*this); }
  // Adds a type not yet listed.
  void AddModellerType(int modellerType);
  const QxTArray<int>& GetModellerTypes() const { return types_; }

 private:
  QxTArray<int> types_;
};

// One entry of a model file: its products (root occurrences), each counted.
class QxModelFileEntry : public QxMemoryManageableObject {
  QX_CLASS(QxModelFileEntry, 1000550, QxMemoryManageableObject)
 public:
  explicit QxModelFileEntry(QxProductOccurrence* root = nullptr);
  ~QxModelFileEntry() override;
  QxTArray<QxSmartPtr<QxProductOccurrence>>& GetProducts() { return products_; }
  const QxTArray<QxSmartPtr<QxProductOccurrence>>& GetProducts() const { return products_; }
  // The kernel's own processing of a freshly read entry; the stand-in has none to do.
  int PostProcess(const QxReadParameters* parameters);

 private:
  QxTArray<QxSmartPtr<QxProductOccurrence>> products_;
};

// The units record of a model file.
struct QxModelUnits {
  QxWideString name;
  double lengthUnit = 1.0;
  double linearResolution = 0.0;
  double modelUnit = 1.0;
  double angleUnit = 1.0;
  double angularResolution = 0.0;
  double sizeBox = 0.0;
  std::uint16_t default2135 = 0;
};

class QxModelFile {
 public:
  // The distance tolerance of a fresh model file (read before any units are set).
  static constexpr double kDefaultTolerance = 1e-6;

  QxModelFile();
  ~QxModelFile();
  QxModelFile(const QxModelFile&) = delete;
  QxModelFile& operator=(const QxModelFile&) = delete;

  // Readies the model file for filling; answers 0.
  int Prepare();
  void SetName(const QxWideString& name) { name_ = name; }
  const QxWideString& GetName() const { return name_; }
  double GetTolerance() const;

  QxProductInformationGeneric& GetProductInformation() { return information_; }
  const QxProductInformationGeneric& GetProductInformation() const { return information_; }
  int modellerType = 0;

  // Exclusively owned (count -1); a clone when it is counted elsewhere.
  void SetModellerInformation(QxModellerInformation* information);
  QxModellerInformation* GetModellerInformation() const { return modeller_.Get(); }

  // Makes `root` the root: an entry holding it is appended unless one already holds it.
  // The flag is not used. Answers 0, 1 for null.
  int SetRoot(QxProductOccurrence* root, bool reserved = true);
  int SetRootOccurrence(QxProductOccurrence* root, bool reserved = true) { return SetRoot(root, reserved); }
  QxProductOccurrence* GetRoot() const { return root_.Get(); }
  QxTArray<QxSmartPtr<QxModelFileEntry>>& GetEntries() { return entries_; }
  const QxTArray<QxSmartPtr<QxModelFileEntry>>& GetEntries() const { return entries_; }
  void AddEntry(QxModelFileEntry* entry);

  // Sets the modeller information (taken over) and the units record.
  int SetUnits(QxModellerInformation* information, const QxWideString& name, double lengthUnit,
               double linearResolution, double modelUnit, double angleUnit, double angularResolution,
               double sizeBox, std::uint16_t default2135);
  const QxModelUnits* GetUnits() const { return has_units_ ? &units_ : nullptr; }

 private:
  QxWideString name_;
  QxProductInformationGeneric information_;
  QxOwnedPtr<QxModellerInformation> modeller_;
  QxSmartPtr<QxProductOccurrence> root_;
  QxTArray<QxSmartPtr<QxModelFileEntry>> entries_;
  QxModelUnits units_;
  bool has_units_ = false;
};

// Post-read processing of a model file: the kernel's own work once a read ends.
class QxPostReadTask {
 public:
  virtual ~QxPostReadTask() = default;
  virtual int Run() = 0;
};

class QxPostReadProcessor {
 public:
  // The task to run for this model file, or null when there is nothing to do. The stand-in has
  // no post-read work of its own, so it answers null.
  QxPostReadTask* Create(QxModelFile& modelFile, const QxReadParameters* parameters);
};
