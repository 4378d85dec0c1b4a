/*
 * Wraps loose faces into a boundary representation model. CreateFromFace and CreateItem both go
 * through CreateFromFaces, which gathers the faces in one shell, and CreateFromShell nests that
 * shell in a connex and the connex in the model data. Status 0 means success, and the caller's
 * model is assigned only then.
 */
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"

#include "kernel/topology/QxBrep.h"

namespace murvel::model::geometry::body {
namespace {

// Every face's orientation is left to the kernel.
constexpr int kKernelDecides = 2;

}  // namespace

int DgnBRepModelCreator::CreateFromFace(const QxSmartPtr<QxFace>& face,
                                        QxSmartPtr<QxRepresentationItem>& model) const {
  if (!face) return -1;
  return CreateFromFaces({face}, model);
}

int DgnBRepModelCreator::CreateFromFaces(const std::vector<QxSmartPtr<QxFace>>& faces,
                                         QxSmartPtr<QxRepresentationItem>& model) const {
  QxSmartPtr<QxShell> shell(new QxShell());
  for (const QxSmartPtr<QxFace>& face : faces)
    shell->AddFace(face.Get(), kKernelDecides);
  return CreateFromShell(shell, model);
}

DgnError DgnBRepModelCreator::CreateItem(const std::vector<QxSmartPtr<QxFace>>& faces,
                                         QxSmartPtr<QxRepresentationItem>& item) const {
  // Narrows the kernel status to a single error; the cause remains visible only in the problem
  // counts.
  return CreateFromFaces(faces, item) == 0 ? DgnError(kSuccess) : DgnError(kDgnFailedToBuildGeometry);
}

int DgnBRepModelCreator::CreateFromShell(const QxSmartPtr<QxShell>& shell,
                                         QxSmartPtr<QxRepresentationItem>& model) const {
  if (!shell) {
    Count(Problem::NullShellForBRepModelCreation);
    return -1;
  }
  // Needed before IsClosed is asked, and after the last face is in, since the answer selects the
  // closed or open model kind.
  shell->ComputeClosed();
  const int kind = shell->IsClosed() ? kClosedBrepModel : kOpenBrepModel;
  QxSmartPtr<QxConnex> connex(new QxConnex());
  connex->AddShell(shell.Get());
  // Held for the call, so that a failure below frees the data with its faces.
  QxSmartPtr<QxBrepData> object(new QxBrepData(kDesignFileBrepData));
  QxBrepData* created = nullptr;
  if (int status = QxBrepData::Create(object.Get(), kDesignFileBrepData, created); status != 0 || !created) {
    Count(Problem::BRepDataCreationFailure);
    // A zero status without an object must still read as failure, so it becomes -1.
    return status != 0 ? status : -1;
  }
  QxSmartPtr<QxBrepData> data(created);
  data->AddConnex(connex.Get());
  QxBrepModel* made = nullptr;
  if (int status = data->CreateBrepModel(kind, made); status != 0 || !made) {
    Count(Problem::BRepModelCreationFailure);
    return status != 0 ? status : -1;
  }
  model = made;
  return 0;
}

}  // namespace murvel::model::geometry::body
