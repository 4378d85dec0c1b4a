// The transmit-file conversion: the node store of one read transmit file becomes kernel product
// occurrences, part definitions and B-rep bodies in a fresh model file. One session at a time:
// BeginXtSession, xt_read, SetXtIoAndProgress, ConvertXtToModel, EndXtSession.
#pragma once

#include <cstdint>

#include "transmit/Transmit.h"

class QxModelFile;
class QxReadParameters;
class QxLoadReport;
class QxRepresentationItem;
struct S_io_and_progress;

// Units of one conversion: lengths of the file are multiplied by 1000 / lengthUnit, instance
// translations and B-rep data by 1000 / modelUnit.
struct XtConversionUnits {
  double lengthUnit = 1000.0;
  double modelUnit = 1.0;
  std::int32_t progressFirst = 0;
  std::int32_t progressLast = 0;
};

int BeginXtSession(const QxReadParameters* parameters);
int SetXtLoadReport(QxLoadReport* report);
int SetXtIoAndProgress(const S_io_and_progress* block);
int ConvertXtToModel(QxModelFile* model, const XtConversionUnits* units);
int EndXtSession();

double GetXtLengthScale();
double GetXtModelUnitFactor();
bool IsXtOneBodyPerFace();
bool IsXtKeepParsedData();
bool IsXtConversionCancelled();

// One BODY node (with its child bodies) as a representation item: a B-rep model, a set, or
// null. Needs the unit factors of a conversion (ConvertXtToModel sets them; tests may call
// SetXtUnitsForTest).
QxRepresentationItem* ConvertXtBodyList(const xt_node* body, int reserved1, int reserved2);
void SetXtUnitsForTest(double lengthUnit, double modelUnit);
// Faces of the last converted body that were met but could not be made.
int GetXtLastBodyLostFaces();
