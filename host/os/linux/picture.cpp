// Pictures decoded with GdkPixbuf.
#include "os/picture.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace velmo::os {

std::optional<RgbaPicture> decode_picture(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return std::nullopt;
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  if (!pixbuf) return std::nullopt;
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? g_object_ref(pixbuf)
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(pixbuf);
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
    if (rgba) g_object_unref(rgba);
    return std::nullopt;
  }
  RgbaPicture picture;
  picture.width = gdk_pixbuf_get_width(rgba);
  picture.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  picture.rgba.reserve(static_cast<std::size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y)
    picture.rgba.insert(picture.rgba.end(), pixels + y * stride,
                        pixels + y * stride + picture.width * 4);
  g_object_unref(rgba);
  return picture;
}

}  // namespace velmo::os
