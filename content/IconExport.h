// The developer tool that saves every item's icon as a PNG: <output root>/IconOutPut/m/<runtime id>.png for male
// items and .../f/... for female ones. The root comes from the tool's own options; the rest of the path is fixed
// text and a number, so nothing from the catalogue can steer a file outside the root. Not part of the game.
#pragma once

#include "content/AvatarTypes.h"

#include <cstdint>
#include <filesystem>

namespace qb {

class ImageCodec;

struct IconExportCount {
  int written = 0;
  int failed = 0;
};

class IconExport {
public:
  IconExport(std::filesystem::path outputRoot, ImageCodec& codec) : root_(std::move(outputRoot)), codec_(codec) {}

  static std::filesystem::path IconPath(const std::filesystem::path& root, bool isMale, std::int32_t runtimeId);

  // Writes the icons of one part and sex of the live catalogue, creating the folder when missing.
  IconExportCount ExportIcon(AvatarBodyPart part, bool isMale);
  // Every part of both sexes.
  IconExportCount ExportAll();

private:
  std::filesystem::path root_;
  ImageCodec& codec_;
};

} // namespace qb
