#include "murvel/plugin/HostReadContext.h"

#include "kernel/QxReading.h"

namespace murvel {
namespace {

struct ReadContextState {
  QxLoadReport* report = nullptr;
  QxReadParameters* parameters = nullptr;
};
ReadContextState& State() {
  static ReadContextState state;
  return state;
}

}  // namespace

void HostReadContext::SetReportObject(QxLoadReport* report) {
  State().report = report;
}
void HostReadContext::SetReadParameters(QxReadParameters* parameters) {
  State().parameters = parameters;
}
QxLoadReport* HostReadContext::GetReportObject() {
  return State().report;
}
QxReadParameters* HostReadContext::GetReadParameters() {
  return State().parameters;
}

void HostReportStartRead(const QxWideString& name, const QxFileInformation& information, int block) {
  if (QxLoadReport* report = State().report) report->StartRead(name, information, block);
}

void HostReportBeginRead() {
  if (QxLoadReport* report = State().report) report->BeginRead();
}

void HostReportBeginFile() {
  if (QxLoadReport* report = State().report) report->BeginFile();
}

void HostReportFile(const QxWideString& modelName, const TString& version, double unit) {
  if (QxLoadReport* report = State().report) report->ReportFile(modelName, version, unit);
}

void HostPrepareReadParameters() {
  if (QxReadParameters* parameters = State().parameters) {
    (void)QxKernelImport5711(parameters, false, false, true, true);
    (void)QxKernelImport5710(parameters, true, true, false, false, false);
  }
}

void HostReportReadStart(const QxInfoLoadFile& load) {
  const int block = State().parameters ? State().parameters->startOfReadBlock : 0;
  HostReportStartRead(QxWideString(kFormatName), load.GetFileInformation(), block);
  HostReportBeginRead();
  HostPrepareReadParameters();
}

void HostReportPreStatisticsA() {
  if (QxLoadReport* report = State().report) report->PreStatisticsA();
}
void HostReportPreStatisticsB() {
  if (QxLoadReport* report = State().report) report->PreStatisticsB();
}

void HostReportBeginStatistics() {
  if (QxLoadReport* report = State().report) report->BeginStatistics(1);
}

void HostReportAddStatistics(int converted, int failed, int notImplemented, const QxWideString& name) {
  if (QxLoadReport* report = State().report)
    report->AddStatistics(1, 0, converted, failed, notImplemented, name);
}

void HostReportEndStatistics(int converted, int failed, int notImplemented) {
  if (QxLoadReport* report = State().report) report->EndStatistics(0, converted, failed, notImplemented);
}

}  // namespace murvel
