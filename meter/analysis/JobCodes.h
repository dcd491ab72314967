// The file job's polled codes: its state and its error, as the reader, the job, the drop
// zone's drawing and the command-line analyser read and write them.
#pragma once

#include <cstdint>

namespace JobState {
constexpr int32_t kIdle = 0;
// 1 is the drop zone's: files dragged over the editor.
constexpr int32_t kDraggedOver = 1;
constexpr int32_t kOpening = 2;
// Shown as "Decoding" by observers; never entered.
constexpr int32_t kDecoding = 3;
constexpr int32_t kAnalysing = 4;
constexpr int32_t kNormalising = 5;
constexpr int32_t kExporting = 6;
constexpr int32_t kFinished = 7;
constexpr int32_t kFailed = 8;
constexpr int32_t kCancelled = 9;
}  // namespace JobState

namespace JobError {
constexpr int32_t kNone = 0;
constexpr int32_t kUnknownFormat = 1;
constexpr int32_t kWriting = 2;
constexpr int32_t kDecoding = 3;
constexpr int32_t kFolderNotFound = 4;
constexpr int32_t kDspNotBlocked = 5;
constexpr int32_t kLowMemory = 6;
constexpr int32_t kChannelCount = 7;
constexpr int32_t kMultiMonoSet = 8;
constexpr int32_t kMultiMonoNotMono = 9;
constexpr int32_t kNormalisation = 10;
constexpr int32_t kCancelledInPass = -1;
}  // namespace JobError
