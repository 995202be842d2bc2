/*
 * Walks the avatar catalogue by sex and body part and saves each item's icon through the image
 * codec, adding up the files written and the items that gave none.
 */
#include "content/IconExport.h"

#include "content/AvatarStorage.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

#include <string>
#include <system_error>

namespace qb {

std::filesystem::path IconExport::IconPath(const std::filesystem::path& root, bool isMale, std::int32_t runtimeId) {
  return root / "IconOutPut" / (isMale ? "m" : "f") / (std::to_string(runtimeId) + ".png");
}

IconExportCount IconExport::ExportIcon(AvatarBodyPart part, bool isMale) {
  IconExportCount count;
  // The id 0 is only a filler: parent_path drops "0.png" and leaves the folder.
  const auto folder = IconPath(root_, isMale, 0).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    log::Error("icon export: cannot create {}: {}", folder.string(), ec.message());
    // Both counts stay 0 here, so only the log shows that this part was skipped.
    return count;
  }
  for (const auto& [id, item] : AvatarStorage::GetPartArray(part, isMale)) {
    const auto path = IconPath(root_, isMale, id);
    // An item without an icon counts as failed, like a failed save, and the loop goes on.
    if (item->icon && codec_.SavePng(item->icon->Pixels(), path.string()))
      ++count.written;
    else
      ++count.failed;
  }
  return count;
}

IconExportCount IconExport::ExportAll() {
  IconExportCount total;
  for (bool isMale : {true, false})
    for (int part = 0; part < kAvatarBodyPartCount; ++part) {
      const IconExportCount c = ExportIcon(static_cast<AvatarBodyPart>(part), isMale);
      total.written += c.written;
      total.failed += c.failed;
    }
  return total;
}

} // namespace qb
