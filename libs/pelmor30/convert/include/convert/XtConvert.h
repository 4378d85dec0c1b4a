// The transmit-file conversion: the node store of one read transmit file becomes kernel product
// occurrences, part definitions and B-rep bodies in a fresh model file. One session at a time:
// BeginXtSession, xt_read, SetXtIoAndProgress, ConvertXtToModel, EndXtSession.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/IoAndProgress.h"

#include "transmit/Transmit.h"

class QxModelFile;
class QxReadParameters;
class QxLoadReport;
class QxRepresentationItem;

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
// null. Needs the unit factors of a conversion (ConvertXtToModel sets them; tests set them
// through convert/TestHooks.h).
QxRepresentationItem* ConvertXtBodyList(const xt_node* body, int reserved1, int reserved2);
// Faces of the last converted body that were met but could not be made.
int GetXtLastBodyLostFaces();

// Debug statistics, switched on by the environment when the library is loaded: sends
// "DEBUG_STATISTICS <name>" (with a value: "DEBUG_STATISTICS VALUE <name> <value>") when the
// settings let the name through, to `stream`, else the wide callback, else the narrow one. With
// a second name, "<name>_<second name>" is reported first.
using XtNarrowCallback = void (*)(const char* text);
void ReportDebugStatistic(std::FILE* stream, IoInformationFunction wide, XtNarrowCallback narrow,
                          const char* name, const char* secondName, const double* value);
// Runs `operation`, then `checker` on its result with unit tests switched off; a failure is
// reported as "UNIT_TEST_FAILURE_<name>". Returns what the operation returned.
using XtUnitTestOperation = int (*)(void* entity, int argument, std::uint8_t* flags);
using XtUnitTestChecker = bool (*)(const int* result, void* entity, int argument, std::uint8_t* flags);
int RunUnitTestHook(const char* name, XtUnitTestOperation operation, XtUnitTestChecker checker, void* entity,
                    int* argument, std::uint8_t* flags);
