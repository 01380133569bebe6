// The yardstick for converting a PNG: libspng decoding the same file
// alone, row by row to 8-bit RGBA, with the rows thrown away.
//   png_decode_only PATH
// Exits with 0 once the file has been read to its end, 1 with libspng's
// message when it cannot be decoded, 2 on misuse.
//
// It does what a converter cannot avoid and nothing more: read the file,
// inflate, unfilter, widen to RGBA (and, for an interlaced file, place each
// pass's pixels in their row), and check every chunk to IEND. Like
// Pelorin, it reads the file in large pieces, so that neither pays for
// more system calls than the other.
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr size_t kReadBufferBytes = size_t{256} << 10;

struct ContextDeleter {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

int Failed(int status) {
  std::fprintf(stderr, "png_decode_only: %s\n", spng_strerror(status));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_decode_only PATH\n");
    return 2;
  }
  // Declared first, so that it outlives the stream that reads into it.
  std::vector<char> read_buffer(kReadBufferBytes);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(argv[1], "rb"));
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  std::setvbuf(file.get(), read_buffer.data(), _IOFBF, read_buffer.size());

  std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(0));
  if (!context) return Failed(SPNG_EMEM);
  int status = spng_set_png_file(context.get(), file.get());
  if (status != 0) return Failed(status);

  spng_ihdr header = {};
  status = spng_get_ihdr(context.get(), &header);
  if (status == 0) {
    status = spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE);
  }
  if (status != 0) return Failed(status);
  // Every row, interlaced or not, is a whole row of the picture: libspng
  // puts a pass's pixels where they belong in it.
  std::vector<uint8_t> row(size_t{4} * header.width);
  do {
    status = spng_decode_row(context.get(), row.data(), row.size());
  } while (status == 0);
  if (status != SPNG_EOI) return Failed(status);
  // The last row comes out before the rest of the image data has been
  // checked; a converter reads on to IEND before it trusts the picture.
  status = spng_decode_chunks(context.get());
  if (status != 0) return Failed(status);
  return 0;
}
