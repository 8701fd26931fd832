#include "context/app_context.hpp"
#include "os/picture.hpp"

extern "C" const unsigned char velmo_icon_png[];
extern "C" const unsigned char velmo_icon_png_end[];

namespace velmo {

std::optional<Icon> load_default_icon() {
  const size_t size = static_cast<size_t>(velmo_icon_png_end - velmo_icon_png);
  std::optional<os::RgbaPicture> picture = os::decode_picture(velmo_icon_png, size);
  if (!picture) return std::nullopt;
  Icon icon;
  icon.rgba = std::move(picture->rgba);
  icon.width = picture->width;
  icon.height = picture->height;
  return icon;
}

}  // namespace velmo
