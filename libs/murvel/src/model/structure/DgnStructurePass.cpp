// The structure pass of DgnFilesManager: the main file's default model, its reference
// attachments and theirs, as product occurrences.
#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnFilesManager.h"
#include "murvel/model/structure/DgnReferenceCreator.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/utils/Problems.h"

namespace murvel::model::structure {
namespace {

// The main model's root is looked up and attached under this depth, while referenced models use
// the depth their creator worked out.
constexpr std::uint16_t kMainDepth = 99;

}  // namespace

// The product information of modelFile_ is pushed before any model loads, so it lies under
// whatever the nested loads stack on top. Each exit after the push pops it again; a new early
// return has to do the same.
DgnError DgnFilesManager::LoadFilesStructure(const TString& path, ProgressScope& parent, TString& version,
                                             QxSmartPtr<QxProductOccurrence>& root) {
  ProgressScope scope(&parent, kStructureWeight, true);
  scope.SetRange(1);
  scope.Start(1);
  modelStack_.PushProductInformation(modelFile_);
  DgnFileRecord* file = GetOrLoadFile(path);
  if (!file) {
    modelStack_.PopProductInformation();
    return kCantOpenFile;
  }
  DgnModelRecord& record = file->GetModel(TString(), true);
  root = LoadModel(record, kMainDepth);
  if (!root) {
    modelStack_.PopProductInformation();
    return kNullPointer;
  }
  // Only the main root loses this flag here; roots of referenced models come out of the same
  // LoadModel and are left as they are.
  root->GetFlags().Clear(QxOccurrenceFlags::kPrototype);
  modelStack_.PopProductInformation();
  // The version is read through the map entry, so a path with no entry, or an entry with no file,
  // ends as kCantOpenFile even though root is already set.
  const auto found = files_.find(path);
  if (found == files_.end() || !found->second.file) return kCantOpenFile;
  version = TDgnFile::GetVersionName(found->second.file->Version());
  if (scope.Step(1)) return kDgnStopRequested;
  (void)scope.Close();
  return kSuccess;
}

// A model has one root per depth: if the record already has one for this depth it is reused, and a
// model marked with an error is not built at all. The result can therefore be null.
QxProductOccurrence* DgnFilesManager::LoadModel(DgnModelRecord& record, std::uint16_t depth) {
  QxProductOccurrence* root = record.FindRootOccurrence(depth);
  if (record.error.GetCode() != kSuccess || root) return root;
  // The model must be on the stack while its structure is built, because LoadReference, reached
  // through LoadModelStructure, asks the stack whether it has a model.
  modelStack_.PushModel(&record);
  QxSmartPtr<QxProductOccurrence> made;
  (void)LoadModelStructure(record, made);
  modelStack_.PopModel();
  AddRootEntry(made.Get());
  record.AttachElementsInstance(depth, made.Get());
  return record.FindRootOccurrence(depth);
}

DgnError DgnFilesManager::LoadModelStructure(DgnModelRecord& record, QxSmartPtr<QxProductOccurrence>& root) {
  if (!record.model) return kNullPointer;
  // Only the attachments, listed once: a model built at several depths must not copy or walk
  // all its elements each time.
  const DgnElementList& elements = record.Attachments();
  root = new QxProductOccurrence(record.productInformation.Clone(), 0, 0);
  if (!root) return kAllocationError;
  root->SetName(QxWideString(record.GetDisplayName()));
  if (QxSmartPtr<QxProductOccurrence> references = LoadReferences(elements))
    (void)root->AddChild(references.Get());
  root->GetFlags().Update();
  return kSuccess;
}

// The "References" node is made only when the first attachment yields an occurrence. Three
// attachments of which the second gives nothing make one node with two children, in list order; if
// none gives anything the result is null and the caller adds no child.
QxSmartPtr<QxProductOccurrence> DgnFilesManager::LoadReferences(const DgnElementList& elements) {
  QxSmartPtr<QxProductOccurrence> references;
  for (const DgnElementPtr& element : elements) {
    if (!element || !element->IsKindOf(DgnClass::DGNElemReferenceFile)) continue;
    const auto* attachment = DgnCast<DGNElemReferenceFile>(element.get());
    if (!attachment) continue;
    QxSmartPtr<QxProductOccurrence> occurrence = LoadReference(*attachment);
    if (!occurrence) continue;
    if (!references) {
      references = new QxProductOccurrence(modelStack_.GetCurrentProductInformation().Clone(), 0, 0);
      if (!references) return references;
      references->GetFlags().Update();
      references->SetName(QxWideString(u"References"));
    }
    (void)references->AddChild(occurrence.Get());
  }
  return references;
}

// This closes a recursion: LoadModel, LoadModelStructure, LoadReferences, LoadReference and
// LoadModel again. The depth test ends it for files that refer to each other, and it comes before
// PushReference, so that return has nothing to pop.
QxSmartPtr<QxProductOccurrence> DgnFilesManager::LoadReference(const DGNElemReferenceFile& element) {
  DgnReferenceCreator creator(&element, &modelStack_, &searches_);
  creator.Init(load_.GetReadParameters());
  if (creator.IsDepthExhausted()) return {};
  modelStack_.PushReference(creator);
  DgnFileRecord* file = nullptr;
  // A file that is not found only sends a notice: model and root stay null and CreateOccurrence
  // still runs. A model with an error, by contrast, yields no occurrence.
  if (!creator.IsFileFound()) {
    TString name = element.GetStringAttribute(kDgnKeyFullFileName);
    if (name.IsEmpty()) name = element.GetStringAttribute(kDgnKeyFileName);
    SendNotice(Notice::ReferenceFileNotFound, name.CStr());
  } else {
    file = GetOrLoadFile(creator.foundPath);
  }
  DgnModelRecord* model = nullptr;
  if (file) {
    const TString modelName = element.GetModelName();
    model = &file->GetModel(modelName, !modelStack_.HasModel());
    if (!model->error.IsOk()) {
      SendNotice(Notice::ReferencedModelSkipped, modelName.CStr(), creator.foundPath.CStr());
      modelStack_.PopReference();
      return {};
    }
  }
  QxProductOccurrence* root = nullptr;
  if (creator.IsModelToLoad() && model) root = LoadModel(*model, creator.depth);
  modelStack_.PopReference();
  return creator.CreateOccurrence(root);
}

void DgnFilesManager::AddRootEntry(QxProductOccurrence* root) {
  if (!root) return;
  if (QxModelFileEntry* entry = new QxModelFileEntry(root)) modelFile_.AddEntry(entry);
}

}  // namespace murvel::model::structure
