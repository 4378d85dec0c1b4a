// The last step of every face creator: faces into one shell, the shell into one connex of new
// B-rep data, and the B-rep model item on it (closed or open as the kernel finds the shell).
#pragma once

#include <vector>

#include "dgn/DgnError.h"
#include "kernel/QxItems.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::body {

// Model kinds of closed and open shells.
inline constexpr int kClosedBrepModel = 1000026;
inline constexpr int kOpenBrepModel = 1000028;
// B-rep data made from design files.
inline constexpr int kDesignFileBrepData = 11;

class DgnBRepModelCreator : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  // 0 on success (the model assigned), -1 for a null input, else the kernel's failure.
  int CreateFromFace(const QxSmartPtr<QxFace>& face, QxSmartPtr<QxRepresentationItem>& model) const;
  int CreateFromFaces(const std::vector<QxSmartPtr<QxFace>>& faces,
                      QxSmartPtr<QxRepresentationItem>& model) const;
  int CreateFromShell(const QxSmartPtr<QxShell>& shell, QxSmartPtr<QxRepresentationItem>& model) const;
  // CreateFromFaces as a design-file result: the item assigned on success only, else "Failed
  // to build geometry".
  DgnError CreateItem(const std::vector<QxSmartPtr<QxFace>>& faces,
                      QxSmartPtr<QxRepresentationItem>& item) const;
};

}  // namespace murvel::model::geometry::body
