#include <gdk-pixbuf/gdk-pixbuf.h>

#include "context/app_context.hpp"

extern "C" const unsigned char velmo_icon_png[];
extern "C" const unsigned char velmo_icon_png_end[];

namespace velmo {

std::optional<Icon> load_default_icon() {
  const size_t size = static_cast<size_t>(velmo_icon_png_end - velmo_icon_png);
  if (size == 0) return std::nullopt;
  GInputStream* stream = g_memory_input_stream_new_from_data(velmo_icon_png, size, nullptr);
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
  Icon icon;
  icon.width = gdk_pixbuf_get_width(rgba);
  icon.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  icon.rgba.reserve(static_cast<size_t>(icon.width) * icon.height * 4);
  for (int y = 0; y < icon.height; ++y)
    icon.rgba.insert(icon.rgba.end(), pixels + y * stride, pixels + y * stride + icon.width * 4);
  g_object_unref(rgba);
  return icon;
}

}  // namespace velmo
