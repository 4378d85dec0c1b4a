/*
 * Turns a model's elements into a tree of product occurrences and queues the remaining elements
 * for the geometry pass. Create registers dependencies, then CreateOccurrences walks the list and
 * recurses through CreateCellOccurrence for nested cells. Shared cells and smart geometries become
 * prototypes, cached by name and by id, so that several occurrences can refer to one. No geometry
 * is converted here: elements are only handed to the geometries manager together with the
 * occurrence that will own the result.
 */
#include "murvel/model/structure/DgnModelStructureCreator.h"

#include <cmath>

#include "murvel/model/structure/DgnGeometriesToCreateManager.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::structure {
namespace {

constexpr std::uint32_t kVersion8 = 8;
constexpr const char* kSmartSolidPrefixes[] = {"SMSLD", "SMSURF", "BREP"};

// Vectors of length 1e-12 or less become the zero vector, which avoids dividing by a vanishing
// length.
QxgVector3d UnitOrZero(const QxgVector3d& v) {
  return v.SquaredLength() <= 1e-24 ? QxgVector3d() : v / v.Length();
}

}  // namespace

DgnModelStructureCreator::DgnModelStructureCreator(utils::DgnPerFileLogger* logger,
                                                   DgnGlobalElementsReader* reader,
                                                   DgnGeometriesToCreateManager* geometries, TDgnFile* file,
                                                   const QxProductInformationGeneric& productInformation)
    : DgnPerFileLoggerHolder(logger),
      reader_(reader),
      geometries_(geometries),
      productInformation_(productInformation),
      file_(file) {}

DgnModelStructureCreator::~DgnModelStructureCreator() = default;

// Takes effect for what is created from now on: new occurrences clone this information, and cell
// transformations use this scale value.
void DgnModelStructureCreator::SetModel(const QxProductInformationGeneric& information,
                                        double cellScaleValue) {
  productInformation_ = information;
  cellScaleValue_ = cellScaleValue;
}

double DgnModelStructureCreator::UnitScale() const {
  return file_ && file_->Storage() ? file_->Storage()->Info().scale : 1.0;
}

QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::NewOccurrence(const DGNElemCore& element) {
  QxSmartPtr<QxProductOccurrence> occurrence(new QxProductOccurrence(productInformation_.Clone(), 0, 0));
  if (occurrence && reader_) (void)reader_->SetEntityAttributes(*occurrence, element);
  return occurrence;
}

DgnError DgnModelStructureCreator::Create(QxProductOccurrence* parent, const DgnElementList& elements) {
  if (reader_) {
    // The whole list is registered before the first occurrence is made, because CreateOccurrences
    // skips registered elements and an element may be listed ahead of the one that causes its
    // registration.
    for (const DgnElementPtr& element : elements)
      reader_->dependencies.Register(element);
  }
  return CreateOccurrences(parent, elements);
}

// The parent must not be null. Recursive calls for the children of cells enter here rather than
// through Create, so those children are tested against the registrations but not registered.
DgnError DgnModelStructureCreator::CreateOccurrences(QxProductOccurrence* parent,
                                                     const DgnElementList& elements) {
  for (const DgnElementPtr& element : elements) {
    if (!element || (reader_ && reader_->dependencies.IsRegistered(element))) continue;
    if (element->IsKindOf(DgnClass::DGNElemSharedCellElem)) {
      if (const auto* instance = DgnCast<DGNElemSharedCellElem>(element.get())) {
        if (auto occurrence = CreateSharedCellOccurrence(*instance)) (void)parent->AddChild(occurrence.Get());
      }
    } else if (element->IsKindOf(DgnClass::DGNElemCellHeader)) {
      auto occurrence = CreateCellOccurrence(*element);
      if (occurrence) (void)parent->AddChild(occurrence.Get());
      CountElementStatistic(static_cast<std::int32_t>(element->Type()), occurrence ? kConverted : kFailed);
    } else if (element->IsKindOf(DgnClass::DGNElemReferenceFile) ||
               element->IsKindOf(DgnClass::DGNElemColorTable)) {
      // References are followed by the structure pass, colour tables read with the globals.
    } else if (element->IsKindOf(DgnClass::DGNElemParametricGeometry)) {
      auto prototype = GetSmartGeometryPrototype(*element, true);
      if (!prototype) {
        CountElementStatistic(static_cast<std::int32_t>(element->Type()), kNotImplemented);
        continue;
      }
      auto occurrence = NewOccurrence(*element);
      if (!occurrence) continue;
      // The transformation goes on this occurrence, not on the prototype, which is cached and may
      // be shared by others with different placements.
      if (reader_) reader_->dependencies.ApplyGlobalTransformation(*occurrence, *element, UnitScale());
      (void)occurrence->SetPrototype(prototype.Get(), true, false);
      occurrence->GetFlags().Update();
      (void)parent->AddChild(occurrence.Get());
    } else if (geometries_) {
      // Whatever has no branch of its own is treated as geometry belonging directly to the parent.
      geometries_->AddElement(parent, element);
    }
  }
  parent->GetFlags().Update();
  return kSuccess;
}

// Tries three sources in order: a smart geometry prototype, a child that carries smart geometry,
// and finally the ordinary children. When a smart child is found, it alone is queued and its
// siblings are not visited.
QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::CreateCellOccurrence(const DGNElemCore& cell) {
  auto occurrence = NewOccurrence(cell);
  if (!occurrence) return occurrence;
  const auto* header = DgnCast<const DGNElemHeader>(&cell);
  bool placed = false;
  if (auto prototype = GetSmartGeometryPrototype(cell, false)) {
    (void)occurrence->SetPrototype(prototype.Get(), true, false);
    occurrence->GetFlags().Update();
    placed = true;
  } else if (header) {
    if (DgnElementPtr child = FindSmartGeometryChild(*header)) {
      if (geometries_) geometries_->AddElement(occurrence.Get(), child);
      placed = true;
    } else {
      (void)CreateOccurrences(occurrence.Get(), header->children);
    }
  }
  // Only the two smart geometry routes give the cell a location. An ordinary cell gets none, and
  // its children are added beneath it as they are.
  if (placed) {
    if (QxTransformation* location = ComputeCellTransformation(cell)) occurrence->SetLocation(location);
  }
  occurrence->GetFlags().Update();
  std::uint32_t level = 0;
  // NewOccurrence has already set a layer from the cell's own level; the level shared by its
  // children replaces it. When no child has a level, the earlier layer stays.
  if (header && GetCellLevel(*header, level).IsOk() && reader_)
    (void)reader_->SetEntityLayer(level, *occurrence);
  return occurrence;
}

QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::CreateSharedCellOccurrence(
    const DGNElemSharedCellElem& instance) {
  auto occurrence = NewOccurrence(instance);
  if (!occurrence) return occurrence;
  QxMatrix matrix;
  utils::MurvelTools::MatrixFromRotationAndOrigin(matrix, instance.transformation.data(), instance.origin);
  occurrence->SetLocation(new QxMatrixTransformation(matrix));
  if (auto prototype = GetSharedCellPrototype(instance.GetStringAttribute(kDgnKeyName))) {
    (void)occurrence->SetPrototype(prototype.Get(), true, false);
    occurrence->GetFlags().Update();
  } else {
    // An instance without a usable definition is kept with its location and marked, rather than
    // dropped from the tree.
    occurrence->GetFlags().Set(QxOccurrenceFlags::kMissingPrototype);
  }
  return occurrence;
}

// Builds the definition's occurrence on first use and shares it afterwards. Building can come back
// here through the instances nested in the definition, hence the guards. A cached null does not
// count as a hit, so a name that gave nothing is tried again.
QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::GetSharedCellPrototype(const TString& name) {
  if (const auto found = sharedCellPrototypes_.find(name);
      found != sharedCellPrototypes_.end() && found->second) {
    return found->second;
  }
  // A definition that instances itself, or a chain deeper than any drawing needs, ends here.
  if (inProgress_.count(name) || sharedCellNesting_ >= kMaxSharedCellNesting) return {};
  QxSmartPtr<QxProductOccurrence> occurrence;
  const DGNElemSharedCellDefn* definition = reader_ ? reader_->sharedCells.Find(name) : nullptr;
  if (definition) {
    // The name has to be entered before the cell is built. If A contains an instance of A, the
    // inner call finds A in progress and returns null, and the inner instance is marked as missing
    // its prototype.
    inProgress_.insert(name);
    ++sharedCellNesting_;
    occurrence = CreateCellOccurrence(*definition);
    --sharedCellNesting_;
    inProgress_.erase(name);
    if (occurrence) occurrence->GetFlags().Set(QxOccurrenceFlags::kPrototype);
  }
  sharedCellPrototypes_[name] = occurrence;
  return occurrence;
}

QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::GetSmartGeometryPrototype(
    const DGNElemCore& element, bool forParametric) {
  if (auto occurrence = GetSmartGeometryOccurrence(element, forParametric)) return occurrence;
  if (!element.IsKindOf(DgnClass::DGNElemCellHeader) || !IsSmartSolidCell(element)) return {};
  const auto* cell = DgnCast<const DGNElemCellHeader>(&element);
  for (const DgnElementPtr& child : cell->children) {
    if (!child || !child->IsKindOf(DgnClass::DGNElemSharedCellElem)) continue;
    const TString name = child->GetName();
    const DGNElemSharedCellDefn* definition = reader_ ? reader_->sharedCells.Find(name) : nullptr;
    // Reached when the cell itself leads to no smart geometry. The first nested instance whose
    // definition has a smart geometry child provides the prototype.
    if (definition && FindSmartGeometryChild(*definition)) return GetSharedCellPrototype(name);
  }
  return {};
}

QxSmartPtr<QxProductOccurrence> DgnModelStructureCreator::GetSmartGeometryOccurrence(
    const DGNElemCore& element, bool forParametric) {
  const DgnSmartGeometryRef smart = GetDependencySmartGeometries(element);
  // "Not found" is id 0: it must never reach the cache.
  if (!smart.element) return {};
  // A hit returns the occurrence already made for this id, so its element is queued for conversion
  // once however many cells or parametric elements depend on it.
  if (const auto found = smartGeometryOccurrences_.find(smart.id);
      found != smartGeometryOccurrences_.end() && found->second) {
    return found->second;
  }
  if (!smart.element->HasSmartGeometry()) return {};
  // For a cell, a global property geometry not yet in the cache gives nothing here, and the cell
  // falls back on its other routes.
  if (!forParametric && smart.element->IsKindOf(DgnClass::DGNGlobalPropertyGeometry)) return {};
  auto occurrence = NewOccurrence(*smart.element);
  if (!occurrence) return occurrence;
  if (geometries_) geometries_->AddElement(occurrence.Get(), smart.element);
  occurrence->GetFlags().Update();
  smartGeometryOccurrences_[smart.id] = occurrence;
  return occurrence;
}

// Recognises cells by name prefix, except in version 8 files: "SMSLD12" matches, "CUBE" does not.
bool DgnModelStructureCreator::IsSmartSolidCell(const DGNElemCore& cell) const {
  if (file_ && file_->Version() == kVersion8) return false;
  const TString name = cell.GetStringAttribute(kDgnKeyName);
  for (const char* prefix : kSmartSolidPrefixes) {
    if (name.StartsWith(TString(prefix))) return true;
  }
  return false;
}

DgnSmartGeometryRef DgnModelStructureCreator::GetDependencySmartGeometries(const DGNElemCore& element) const {
  return reader_ ? reader_->dependencies.GetDependencySmartGeometries(element) : DgnSmartGeometryRef{};
}

// The answer is remembered by the header's address, including the answer that there is no such
// child. Headers must stay alive while this cache is in use, or a new element at the same address
// would get an old answer.
DgnElementPtr DgnModelStructureCreator::FindSmartGeometryChild(const DGNElemHeader& element) {
  const auto [at, added] = smartGeometryChildren_.try_emplace(&element);
  if (added) {
    for (const DgnElementPtr& child : element.children) {
      if (child && child->HasSmartGeometry()) {
        at->second = child;
        break;
      }
    }
  }
  return at->second;
}

// Levels of 0 count as unset. Children with levels 0, 5, 5 give 5; 5, 7 also give 5 and succeed,
// but the mismatch is counted; all zeros give an error with level left at 0.
DgnError DgnModelStructureCreator::GetCellLevel(const DGNElemHeader& cell, std::uint32_t& level) {
  level = 0;
  for (const DgnElementPtr& child : cell.children) {
    if (!child) {
      Count(Problem::NullSubelementInCell);
      continue;
    }
    const std::uint32_t own = child->Level();
    if (own == 0) continue;
    if (level == 0) {
      level = own;
    } else if (own != level) {
      Count(Problem::CellWithDifferentLevelNumbersForItsSubelements);
      return kSuccess;
    }
  }
  if (level == 0) {
    Count(Problem::CellWithNoLevelNumberSetForItsSubelements);
    return kDgnInvalidValue;
  }
  return kSuccess;
}

// Returns a new transformation, or null when the element is neither a cell header nor a shared
// cell definition.
QxTransformation* DgnModelStructureCreator::ComputeCellTransformation(const DGNElemCore& element) const {
  const DgnMatrix3* m = nullptr;
  const DGNPoint* origin = nullptr;
  if (const auto* cell = DgnCast<const DGNElemCellHeader>(&element)) {
    m = &cell->transformation;
    origin = &cell->origin;
  } else if (const auto* definition = DgnCast<const DGNElemSharedCellDefn>(&element)) {
    m = &definition->transformation;
    origin = &definition->origin;
  } else {
    return nullptr;
  }
  const DgnMatrix3& r = *m;
  // The nine values are stored row by row, so a column takes every third one. Column lengths carry
  // the scales and column directions the axes.
  const QxgVector3d columns[3] = {{r[0], r[3], r[6]}, {r[1], r[4], r[7]}, {r[2], r[5], r[8]}};
  const std::uint32_t version = file_ ? file_->Version() : kVersion8;
  const double f = DGNElemCore::GetCellScaleFactor(element, version, cellScaleValue_);
  const QxgVector3d scales(columns[0].Length() * f, columns[1].Length() * f, columns[2].Length() * f);
  const QxgVector3d u0 = UnitOrZero(columns[0]), u1 = UnitOrZero(columns[1]), u2 = UnitOrZero(columns[2]);
  // The sign of the determinant: rounded stored matrices must still read as mirrored.
  const bool mirrored = u0.Cross(u1).Dot(u2) < 0.0;
  QxgAxis2Placement placement;
  (void)placement.Set(QxgVector3d(origin->x, origin->y, origin->z), u0, u1, false);
  return new QxAxisTransformation(placement, scales, mirrored);
}

}  // namespace murvel::model::structure
