/*
 * Has the storage parse the bytes gathered by the base class into a pugixml document.
 */
#include <pugixml.hpp>

#include "DgnLog.h"
#include "dgn/DgnFileStorage.h"
#include "dgn/DgnGlobalProperty.h"

// Defined here, where the document's type is complete.
DGNGlobalPropertyXML::DGNGlobalPropertyXML() = default;
DGNGlobalPropertyXML::~DGNGlobalPropertyXML() = default;

DgnError DGNGlobalPropertyXML::Parse(DgnFileStorage& storage) {
  return DgnLogged(storage.GetLogger(), "DGNGlobalPropertyXML::Parse",
                   DGNGlobalPropertyBuffer::Parse(storage));
}

DgnError DGNGlobalPropertyXML::ParseContents(DgnFileStorage& storage) {
  // An empty buffer is a success that leaves document null.
  if (buffer.empty()) return kSuccess;
  // The document exists before parsing starts, so a non-null document doesn't prove success.
  document = std::make_unique<pugi::xml_document>();
  return storage.ParseXmlBuffer(reinterpret_cast<const char*>(buffer.data()),
                                static_cast<std::int64_t>(bufferSize), *document);
}
