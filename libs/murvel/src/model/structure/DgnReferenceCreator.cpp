/*
 * Resolves a reference attachment to a file, decides how deep its own references may go, and
 * builds the occurrence that stands for it. Init must run first, with the referencing file's
 * information on top of the model stack: it sets the status, foundPath and depth that the other
 * methods and the stack's PushReference read. Search results go through an optional cache, so that
 * repeated attachments of one file do not repeat the search.
 */
#include "murvel/model/structure/DgnReferenceCreator.h"

#include <algorithm>

#include "base/file/TFileUtils.h"
#include "dgn/DgnElementTypes.h"
#include "murvel/model/structure/DgnModelStack.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::structure {
namespace {

constexpr std::uint32_t kDisplayBit = 0x2;

}  // namespace

// Null means that this search has not been made; a pointer to an empty answer means that it was
// made and found nothing.
const DgnFileSearchCache::Answer* DgnFileSearchCache::Find(const TString& target, const TString& fullName,
                                                           const TString& referencing) const {
  const auto found = answers_.find(Key(target, fullName, referencing));
  return found == answers_.end() ? nullptr : &found->second;
}

void DgnFileSearchCache::Store(const TString& target, const TString& fullName, const TString& referencing,
                               Answer answer) {
  answers_.insert_or_assign(Key(target, fullName, referencing), std::move(answer));
}

void DgnReferenceCreator::Init(const QxReadParameters& parameters) {
  // The path has to be located before the depth is computed, since ComputeDepth looks foundPath up
  // on the stack.
  status = Locate(modelStack->GetCurrentProductInformation(), parameters, foundPath);
  depth = ComputeDepth();
}

bool DgnReferenceCreator::IsDisplayed() const {
  // The parser fills only the words of its own version; the other stays 0.
  return ((element->v7Words[1] | element->v8Word7) & kDisplayBit) != 0;
}

DgnError DgnReferenceCreator::Locate(const QxProductInformation& current, const QxReadParameters& parameters,
                                     TString& found) {
  TString fullName = GetFullFileName();
  (void)VEXO::TFileUtils::NormalizePath(fullName, false);
  const TString name = GetFileName();
  const TString referencing = FilePathOf(current);
  if (fullName.IsEmpty() && name.IsEmpty()) {
    // An attachment with no name at all is valid only if it is flagged so, and then refers to the
    // referencing file itself.
    if (!element->noFileName) return kCantOpenFile;
    found = referencing;
    return kSuccess;
  }
  TString candidate;
  if (!name.IsEmpty()) {
    const TPathParts parts(referencing);
    // A plain name is looked for beside the referencing file: from C:\jobs\main.dgn, the name
    // part.dgn becomes C:\jobs\part.dgn.
    const TString folder = parts.drive + parts.directory;
    // Without a folder, the name stands as it is rather than at the root of a drive.
    candidate = folder.IsEmpty() ? name : VEXO::TFileUtils::JoinPath(folder, name);
    VEXO::TFileUtils::ResolveParentFolders(candidate);
  }
  // The full name is the target only when there is no file name; otherwise it still serves as a
  // search path.
  const TString& target = candidate.IsEmpty() ? fullName : candidate;
  DgnFileSearchCache::Answer answer = Search(target, fullName, referencing, parameters);
  if (!answer) return kCantOpenFile;
  found = std::move(*answer);
  return kSuccess;
}

DgnFileSearchCache::Answer DgnReferenceCreator::Search(const TString& target, const TString& fullName,
                                                       const TString& referencing,
                                                       const QxReadParameters& parameters) {
  if (searches_) {
    if (const DgnFileSearchCache::Answer* known = searches_->Find(target, fullName, referencing))
      return *known;
  }
  DgnFileSearchCache::Answer answer;
  if (const std::unique_ptr<QxAssemblySearchData> search =
          CreateSearchData(fullName, referencing, parameters)) {
    QxWideString located;
    if (search->FindFile(QxWideString(target), located) == 0 && located.Text())
      answer = TString(located.Text());
  }
  // Failures are stored too, so a missing file is searched for once. The search parameters are not
  // part of the key, so one cache must serve only reads with the same search items.
  if (searches_) searches_->Store(target, fullName, referencing, answer);
  return answer;
}

std::unique_ptr<QxAssemblySearchData> DgnReferenceCreator::CreateSearchData(
    const TString& fullName, const TString& referencing, const QxReadParameters& parameters) {
  auto search = std::make_unique<QxAssemblySearchData>();
  if (!fullName.IsEmpty()) (void)search->AddSearchPath(QxWideString(fullName), QxWideString(u""), 0);
  if (!referencing.IsEmpty()) (void)search->AddSearchPath(QxWideString(referencing), QxWideString(u""), 0);
  for (std::uint32_t i = 0; i < parameters.searchItems.GetCount(); ++i) {
    search->GetItems().Add(parameters.searchItems[i]);
  }
  return search;
}

std::uint16_t DgnReferenceCreator::ComputeDepth() const {
  // Wider arithmetic: a stored depth of 65535 must not wrap to 0.
  std::uint32_t d = std::uint32_t{element->nestingDepth} + 1;
  std::uint16_t top = 0;
  // A nested reference gets at least one level less than the one above it. With a stored depth of
  // 3 and a top of 2, d goes from 4 to 1; under a top of 0 it stays 0.
  if (modelStack->GetTopDepth(top)) d = std::min<std::uint32_t>(d, top == 0 ? 0 : top - 1u);
  const auto r = static_cast<std::uint16_t>(std::min<std::uint32_t>(d, kMaxDepth));
  if (d < 2 || foundPath.IsEmpty()) return r;
  // A model already on the stack would recurse. Depth 1 limits the references below it to 0, which
  // ends the cycle. Depths under 2 returned earlier, as they need no such cut.
  return modelStack->ContainsModel(foundPath, element->GetModelName()) ? 1 : r;
}

void DgnReferenceCreator::CreateProductInformation(QxProductInformationGeneric& out) const {
  out = QxProductInformationGeneric();
  out.modellerType = QxModeller::kDgn;
  out.SetFileInformation(QxWideString(foundPath));
  out.SetSourceFile(QxWideString(GetFullFileName()));
}

// A null root means that no referenced structure is available. The occurrence is still made:
// hidden if the reference is not displayed, otherwise marked as missing its prototype.
QxSmartPtr<QxProductOccurrence> DgnReferenceCreator::CreateOccurrence(QxProductOccurrence* root) {
  QxSmartPtr<QxProductOccurrence> occurrence(
      new QxProductOccurrence(modelStack->GetCurrentProductInformation().Clone(), 0, 0));
  if (!occurrence) return occurrence;
  utils::MurvelTools::SetEntityNameAndIds(*occurrence, *element);
  if (root) {
    (void)occurrence->SetPrototype(root, false, false);
    const QxWideString rootName = root->GetName();
    const TString rootText(rootName);
    occurrence->SetName(QxWideString(BuildOccurrenceName(foundPath, rootText, element->GetLogicalName())));
  }
  if (QxTransformation* location = ComputeTransformation(root)) {
    occurrence->SetLocation(location);
  }
  if (root) {
    occurrence->GetFlags().Update();
  } else if (!IsDisplayed()) {
    if (QxGraphics* graphics = occurrence->GetGraphics()) {
      // Only the two visibility bits change; the other flags are preserved.
      graphics->flags =
          static_cast<std::uint16_t>((graphics->flags & ~QxGraphics::kShown) | QxGraphics::kHidden);
    }
  } else {
    occurrence->GetFlags().Set(QxOccurrenceFlags::kMissingPrototype);
  }
  // Counts as failed only when a displayed reference has no root for a reason other than a file
  // that could not be located.
  const bool failed = !root && IsDisplayed() && status != kCantOpenFile;
  CountElementStatistic(kDgnReferenceAttachment, failed ? kFailed : kConverted);
  return occurrence;
}

// Empty parts leave no comma: part.dgn with root Top and logical name L1 gives "part.dgn,Top,L1",
// and without a root "part.dgn,L1".
TString DgnReferenceCreator::BuildOccurrenceName(const TString& foundPath, const TString& rootName,
                                                 const TString& logicalName) {
  const TPathParts parts(foundPath);
  TString name = parts.name + parts.extension;
  if (!rootName.IsEmpty()) name = name + "," + rootName;
  if (!logicalName.IsEmpty()) name = name + "," + logicalName;
  return name;
}

QxTransformation* DgnReferenceCreator::ComputeTransformation(const QxProductOccurrence* root) const {
  // Without a root this is 1, so only the attachment's own scale and the model's scale remain.
  const double u = modelStack->GetUnitScale(root);
  const double m = modelStack->GetUorToMasterScale();
  const double s = element->scale;
  QxMatrix a;
  utils::MurvelTools::MatrixFromRotationAndOrigin(a, element->rotation.data(), element->masterOrigin);
  QxMatrix t;
  t.SetTranslation(
      QxgVector3d(-element->referenceOrigin.x, -element->referenceOrigin.y, -element->referenceOrigin.z));
  t.SetScaleFactor(s);
  QxMatrix r;
  r.Multiply(a, t);
  // Set after the multiplication, so that these scales apply to the combined matrix and not to one
  // of its factors.
  r.SetScale(s * u);
  r.SetScaleFactor(m);
  return new QxMatrixTransformation(r);
}

}  // namespace murvel::model::structure
