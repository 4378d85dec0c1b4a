// The report object and read parameters of the read in progress, for code that has no files
// manager at hand, and the calls to the host's report object (each does nothing without one).
#pragma once

#include "base/QxWideString.h"
#include "base/TString.h"

class QxLoadReport;
class QxReadParameters;
class QxInfoLoadFile;
struct QxFileInformation;

namespace murvel {

// Set at the start of every read and never cleared.
struct HostReadContext {
  static void SetReportObject(QxLoadReport* report);
  static void SetReadParameters(QxReadParameters* parameters);
  static QxLoadReport* GetReportObject();
  static QxReadParameters* GetReadParameters();
};

inline constexpr const char16_t* kFormatName = u"DGN (TM)";

void HostReportStartRead(const QxWideString& name, const QxFileInformation& information, int block);
void HostReportBeginRead();
void HostReportBeginFile();
void HostReportFile(const QxWideString& modelName, const TString& version, double unit);
void HostPrepareReadParameters();
// The start of a read: "DGN (TM)" with the file, the read's start block, then the begin.
void HostReportReadStart(const QxInfoLoadFile& load);
// No stated effect on the host: kept as calls in their place.
void HostReportPreStatisticsA();
void HostReportPreStatisticsB();
void HostReportBeginStatistics();
void HostReportAddStatistics(int converted, int failed, int notImplemented, const QxWideString& name);
void HostReportEndStatistics(int converted, int failed, int notImplemented);

}  // namespace murvel
