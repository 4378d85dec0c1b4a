#include "murvel/model/geometry/body/DgnElemSmartGeometryReader.h"

#include <array>
#include <cstdio>
#include <string>

#include "base/IoAndProgress.h"
#include "base/QxWideString.h"
#include "base/file/TFileUtils.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "murvel/model/geometry/DgnTransformations.h"
#include "murvel/plugin/HostReadContext.h"
#include "platform/Platform.h"
#include "transmit/Transmit.h"

namespace murvel::model::geometry::body {
namespace {

constexpr char16_t kTempPrefix[] = u"dgn_smart_geom";
constexpr int kDgnModellerType = 55;
constexpr int kTransmitModellerType = 6;
constexpr int kLoaderFailedStatus = 2;
// The conversion works in millimetres with a model unit of one millimetre.
constexpr XtConversionUnits kConversionUnits{1000.0, 1.0, 0, 0};
// Solids of the own route come in millimetres, the property's placement in metres.
constexpr double kOwnRouteScale = 0.001;

// Removes the temporary file when the read is over, on every path.
class TemporaryFile {
 public:
  TemporaryFile() : path_(VEXO::TFileUtils::MakeTempFileName(TString(kTempPrefix), TString())) {}
  // The own route may have removed it already.
  ~TemporaryFile() {
    if (!path_.IsEmpty() && platform::FileExists(path_.View())) (void)platform::RemoveFile(path_.View());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const TString& Path() const { return path_; }

 private:
  TString path_;
};

// Makes a model file the kernel context's current one and puts the previous one back.
class CurrentModelFileScope {
 public:
  CurrentModelFileScope(QxContext& context, QxModelFile& model)
      : context_(context), previous_(context.GetCurrentModelFile()) {
    context_.SetCurrentModelFile(&model);
  }
  ~CurrentModelFileScope() { context_.SetCurrentModelFile(previous_); }
  CurrentModelFileScope(const CurrentModelFileScope&) = delete;
  CurrentModelFileScope& operator=(const CurrentModelFileScope&) = delete;

 private:
  QxContext& context_;
  QxModelFile* previous_;
};

// The first product of the first entry, taken out of the entry.
QxSmartPtr<QxProductOccurrence> TakeFirstProduct(QxModelFile& model) {
  QxTArray<QxSmartPtr<QxModelFileEntry>>& entries = model.GetEntries();
  if (entries.IsEmpty() || !entries[0]) return {};
  QxTArray<QxSmartPtr<QxProductOccurrence>>& products = entries[0]->GetProducts();
  if (products.IsEmpty()) return {};
  QxSmartPtr<QxProductOccurrence> product = products[0];
  products.RemoveAt(0);
  return product;
}

}  // namespace

DgnError DgnElemSmartGeometryReader::Read(const DGNSmartGeometryInterface& element,
                                          QxSmartPtr<QxRepresentationItem>& item, std::uint32_t& route) {
  const TemporaryFile file;
  const DgnError written =
      file.Path().IsEmpty() ? DgnError(kCantOpenFile) : element.WriteBufferToFile(file.Path());
  if (!written.IsOk()) {
    Count(Problem::SmartGeometryNotWritten);
    return written;
  }
  if (ReadWithHostLoader(file.Path(), kSmartRouteHostLoader, item).IsOk()) {
    route = kSmartRouteHostLoader;
    return kSuccess;
  }
  const DgnError result = ReadWithParasolidReader(file.Path(), item);
  if (result.IsOk()) route = kSmartRouteOwn;
  return result;
}

DgnError DgnElemSmartGeometryReader::ReadWithHostLoader(const TString& path, int loaderCode,
                                                        QxSmartPtr<QxRepresentationItem>& item) {
  const QxReadParameters* parameters = HostReadContext::GetReadParameters();
  QxLoadReport* report = HostReadContext::GetReportObject();
  if (parameters == nullptr || report == nullptr) return kNullPointer;
  const QxReadParameters parametersCopy(*parameters);
  QxModelFile model;
  QxTArray<QxSmartPtr<QxModelFileEntry>> entries;
  int code = loaderCode;
  int status = 0;
  const int result =
      QxLoadFileIntoModel(parametersCopy, 0, &model, report, kDgnModellerType, QxWideString(path), 0, 0, true,
                          entries, code, status, false, false, true);
  if (result != 0 || status == kLoaderFailedStatus) return kCantOpenFile;
  if (entries.GetCount() != 1 || !entries[0] || entries[0]->GetProducts().GetCount() != 1)
    return kCantOpenFile;
  QxProductOccurrence* product = entries[0]->GetProducts()[0].Get();
  if (product == nullptr) return kCantOpenFile;
  QxSmartPtr<QxPartDefinition>* part = FindPartDefinitionSlot(*product);
  // A load that yields no item is no success: the own route gets its turn.
  if (part == nullptr || !*part || (*part)->GetItems().IsEmpty()) return kCantOpenFile;
  item = (*part)->GetItems()[0];
  (*part)->RemoveItem(0);
  return kSuccess;
}

DgnError DgnElemSmartGeometryReader::ReadWithParasolidReader(const TString& path,
                                                             QxSmartPtr<QxRepresentationItem>& item) {
  const QxReadParameters* parameters = HostReadContext::GetReadParameters();
  QxLoadReport* report = HostReadContext::GetReportObject();
  if (parameters == nullptr || report == nullptr) return kNullPointer;
  (void)BeginXtSession(parameters);
  (void)SetXtLoadReport(report);
  const DgnError result = ConvertParasolidFile(path, parameters->keepParsedData, item);
  (void)EndXtSession();
  return result;
}

DgnError DgnElemSmartGeometryReader::ConvertParasolidFile(const TString& path, std::uint8_t keepParsedData,
                                                          QxSmartPtr<QxRepresentationItem>& item) {
  // Not registered for closing: the transmit-file reader closes the stream itself.
  std::FILE* stream = VEXO::TFileUtils::OpenFile(path, TString(u"rb"), false);
  if (stream == nullptr) return kCantOpenFile;
  const int status = xt_read(stream, 0, keepParsedData);
  // Everything is in the node store now. Removed before the conversion, which can take long,
  // the file stays behind even less when the process is ended meanwhile.
  (void)platform::RemoveFile(path.View());
  if (status != 0) {
    Count(Problem::SmartSolidFormatNotRecognised, std::to_string(status));
    return kDgnFailedToBuildGeometry;
  }
  if (QxCurrentContext == nullptr) return kNullPointer;
  QxModelFile fresh;
  int converted = 0;
  QxSmartPtr<QxProductOccurrence> root;
  {
    const CurrentModelFileScope current(*QxCurrentContext, fresh);
    fresh.modellerType = kTransmitModellerType;
    (void)SetXtIoAndProgress(&CurrentIoAndProgress());
    converted = ConvertXtToModel(&fresh, &kConversionUnits);
    if (converted == 0) root = TakeFirstProduct(fresh);
  }
  if (converted != 0) return kDgnFailedToBuildGeometry;
  // The occurrence stands where an item is needed and outlives the fresh model file.
  if (root) item = new QxOccurrenceItem(root.Get());
  return kSuccess;
}

DgnError DgnElemSmartGeometryReader::ReadPropertyGeometry(const DGNPropertyGeometry& property,
                                                          QxSmartPtr<QxRepresentationItem>& item,
                                                          std::uint32_t& route) {
  QxSmartPtr<QxRepresentationItem> made;
  if (property.HasBuffer()) (void)Read(property, made, route);
  if (!made) {
    Count(Problem::UnexpectedSmartGeometryFormat);
    return kDgnNotImplementedGeometry;
  }
  item = made;
  return kSuccess;
}

QxTransformation* CreatePropertyGeometryTransformation(const DGNPropertyGeometry& property,
                                                       std::uint32_t route, double unitScale) {
  const double scale = route == kSmartRouteOwn ? unitScale * kOwnRouteScale : unitScale;
  // The stored rows carry the file's units per solid unit in their length (10000 in a drawing of
  // 10000 units per metre): the scale multiplies them, as the translation's factor does.
  std::array<double, 12> rows = property.transform;
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    rows[i] *= scale;
  return CreateTransformationFromMatrix(rows, unitScale);
}

const QxSmartPtr<QxProductOccurrence>* FindLinkedOccurrenceSlot(QxProductOccurrence& occurrence) {
  const QxProductOccurrence* visited = &occurrence;
  for (const QxProductOccurrence* o = &occurrence; o != nullptr; o = o->GetPrototype()) {
    visited = o;
    if (o->GetLink() != nullptr) break;
  }
  return &visited->GetLinkSlot();
}

QxSmartPtr<QxPartDefinition>* FindPartDefinitionSlot(QxProductOccurrence& occurrence,
                                                     QxProductOccurrence** owner) {
  // Each prototype is held by the occurrence before it, so the walk needs no references.
  for (QxProductOccurrence* o = &occurrence; o != nullptr; o = o->GetPrototype()) {
    if (o->GetPartDefinition() != nullptr) {
      if (owner != nullptr) *owner = o;
      return &o->GetPartDefinitionSlot();
    }
  }
  if (occurrence.GetChildren().IsEmpty()) {
    if (QxProductOccurrence* link = FindLinkedOccurrenceSlot(occurrence)->Get())
      return FindPartDefinitionSlot(*link, owner);
  }
  return &occurrence.GetPartDefinitionSlot();
}

}  // namespace murvel::model::geometry::body
