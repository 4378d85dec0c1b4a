/*
 * Keeps the host's load report and read parameters for the read in progress and passes the
 * reader's events on to them. The setters store plain pointers in the process-wide state, and the
 * forwarding functions look them up again at each call. With no report or parameters set, the
 * matching calls do nothing, so callers need no checks of their own.
 */
#include "murvel/plugin/HostReadContext.h"

#include "PluginState.h"
#include "kernel/QxReading.h"

namespace murvel {

namespace detail {

PluginState& State() {
  // Built on the first call, so code that runs during static initialisation can use it too.
  static PluginState state;
  return state;
}

}  // namespace detail

// The pointer is borrowed: the report must outlive the calls that use it, or be replaced by null.
void HostReadContext::SetReportObject(QxLoadReport* report) {
  detail::State().report = report;
}
void HostReadContext::SetReadParameters(QxReadParameters* parameters) {
  detail::State().parameters = parameters;
}
QxLoadReport* HostReadContext::GetReportObject() {
  return detail::State().report;
}
QxReadParameters* HostReadContext::GetReadParameters() {
  return detail::State().parameters;
}

void HostReportStartRead(const QxWideString& name, const QxFileInformation& information, int block) {
  if (QxLoadReport* report = detail::State().report) report->StartRead(name, information, block);
}

void HostReportBeginRead() {
  if (QxLoadReport* report = detail::State().report) report->BeginRead();
}

void HostReportBeginFile() {
  if (QxLoadReport* report = detail::State().report) report->BeginFile();
}

void HostReportFile(const QxWideString& modelName, const TString& version, double unit) {
  if (QxLoadReport* report = detail::State().report) report->ReportFile(modelName, version, unit);
}

void HostPrepareReadParameters() {
  if (QxReadParameters* parameters = detail::State().parameters) {
    (void)QxKernelImport5711(parameters, false, false, true, true);
    (void)QxKernelImport5710(parameters, true, true, false, false, false);
  }
}

// Opens the report in the order the host is given it: start, begin, then the parameters. Both
// pointers must be set beforehand; without parameters the block number is 0.
void HostReportReadStart(const QxInfoLoadFile& load) {
  const int block = detail::State().parameters ? detail::State().parameters->startOfReadBlock : 0;
  HostReportStartRead(QxWideString(kFormatName), load.GetFileInformation(), block);
  HostReportBeginRead();
  HostPrepareReadParameters();
}

void HostReportPreStatisticsA() {
  if (QxLoadReport* report = detail::State().report) report->PreStatisticsA();
}
void HostReportPreStatisticsB() {
  if (QxLoadReport* report = detail::State().report) report->PreStatisticsB();
}

void HostReportBeginStatistics() {
  if (QxLoadReport* report = detail::State().report) report->BeginStatistics(1);
}

void HostReportAddStatistics(int converted, int failed, int notImplemented, const QxWideString& name) {
  if (QxLoadReport* report = detail::State().report)
    report->AddStatistics(1, 0, converted, failed, notImplemented, name);
}

void HostReportEndStatistics(int converted, int failed, int notImplemented) {
  if (QxLoadReport* report = detail::State().report)
    report->EndStatistics(0, converted, failed, notImplemented);
}

}  // namespace murvel
