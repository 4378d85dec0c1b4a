#include "murvel/model/geometry/DgnTransformations.h"

#include "base/IoAndProgress.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry {

namespace {

// The rows as a kernel matrix, the translation (fourth column) times `factor`.
QxMatrix MatrixFromRows(std::span<const double, 12> rows, double factor) {
  double values[12];
  for (int i = 0; i < 12; ++i)
    values[i] = rows[i];
  for (int i : {3, 7, 11})
    values[i] *= factor;
  QxMatrix matrix;
  utils::MurvelTools::MatrixFrom3x4(matrix, values);
  return matrix;
}

}  // namespace

QxTransformation* CreateTransformationFromMatrix(std::span<const double, 12> rows, double factor) {
  return new QxMatrixTransformation(MatrixFromRows(rows, factor));
}

QxTransformation* CreateTransformationFromValues(std::span<const double> values, double factor) {
  if (values.size() < 3) return nullptr;
  if (values.size() == 12) return CreateTransformationFromMatrix(values.first<12>(), factor);
  const double origin[3] = {values[0] * factor, values[1] * factor, values[2] * factor};
  QxMatrix matrix;
  if (values.size() == 3) {
    matrix.SetTranslation(QxgVector3d(origin));
    return new QxMatrixTransformation(matrix);
  }
  if (values.size() == 7) {
    // A transformation's quaternion (w, x, y, z) is the rotation itself, where an element's is
    // its inverse, which MatrixFromQuaternion applies: it gets the conjugate.
    const double q[4] = {values[3], -values[4], -values[5], -values[6]};
    utils::MurvelTools::MatrixFromQuaternion(matrix, q, origin);
    return new QxMatrixTransformation(matrix);
  }
  if (IoInformationFunction information = CurrentIoAndProgress().information) {
    information(u"Skipping invalid transformation.\n");
  }
  return nullptr;
}

}  // namespace murvel::model::geometry
