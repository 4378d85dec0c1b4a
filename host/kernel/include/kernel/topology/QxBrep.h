// B-rep data (connexes of shells, tolerance, unit scale) and the B-rep model item that places
// it in a part. A unit scale multiplies coordinates: the model's and the data's both apply.
#pragma once

#include "kernel/QxItems.h"
#include "kernel/topology/QxTopology.h"

// Lower bounds that the B-rep data imposes on tolerances.
struct QxBrepSettings {
  double minimumTolerance = 1e-8;
};

class QxBrepModel;

class QxBrepData : public QxEntity {
  QX_CLASS(QxBrepData, 1000011, QxEntity)

 public:
  // B-rep data kinds: 11 from design files, 14 from transmit files.
  explicit QxBrepData(int kind = 0) : kind_(kind) {}
  ~QxBrepData() override;
  QxBrepData(const QxBrepData&) = delete;
  QxBrepData& operator=(const QxBrepData&) = delete;

  // Prepares `object` (a new one when null) as B-rep data of `kind`: 0 and the data in `out`.
  static int Create(QxBrepData* object, int kind, QxBrepData*& out);
  static QxBrepData* Create(QxBrepData* object, int kind);

  virtual int AddConnex(QxConnex* connex);
  virtual QxTArray<QxSmartPtr<QxConnex>>& GetConnexes() { return connexes_; }
  const QxTArray<QxSmartPtr<QxConnex>>& GetConnexes() const { return connexes_; }
  virtual int GetFaceCount() const;
  // Every face of every shell, in order.
  void GetFaces(QxTArray<QxFace*>& out) const;

  // A B-rep model item of `kind` (closed 1000026, open 1000028, one face 1000058) on this data.
  int CreateBrepModel(int kind, QxBrepModel*& out);
  QxBrepModel* CreateBrepModel(int kind);

  int GetKind() const { return kind_; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  double GetUnitScale() const { return unit_scale_; }
  void SetUnitScale(double scale) { unit_scale_ = scale; }
  const QxBrepSettings& GetSettings() const { return settings_; }

 private:
  QxTArray<QxSmartPtr<QxConnex>> connexes_;
  int kind_;
  double tolerance_ = 1e-6;
  double unit_scale_ = 1.0;
  QxBrepSettings settings_;
};

class QxBrepModel : public QxRepresentationItem {
  QX_CLASS(QxBrepModel, 1000012, QxRepresentationItem)

 public:
  explicit QxBrepModel(QxBrepData* data) : data_(data) {}
  QxBrepData* GetBrepData() const { return data_.Get(); }
  double GetUnitScale() const { return unit_scale_; }
  void SetUnitScale(double scale) { unit_scale_ = scale; }
  // The unit scales of the model and its data together.
  double GetTotalUnitScale() const { return unit_scale_ * (data_ ? data_->GetUnitScale() : 1.0); }

 private:
  QxSmartPtr<QxBrepData> data_;
  double unit_scale_ = 1.0;
};
