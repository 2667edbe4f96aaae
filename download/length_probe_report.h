#pragma once

#include <string>

// A length probe that got no usable HTTP status is worth a report (the
// executable sends it to usage tracking as a download failure reason). The
// download layer only formats the reason; whoever the executable names
// receives it.

// Receives the reason text; called on the downloader's worker, must not block.
using LengthProbeReporter = void (*)(const std::wstring& reason);

// Names the receiver of every later report; nullptr, the default, drops them.
// Set once at start-up before any downloader exists (tests set their own).
void SetLengthProbeReporter(LengthProbeReporter reporter);

// Sends "1.获取文件大小的状态码为=<status>；" to the receiver, if any.
void ReportLengthProbeStatus(long status);

// The reason text for a status, as it is sent.
std::wstring LengthProbeReason(long status);
