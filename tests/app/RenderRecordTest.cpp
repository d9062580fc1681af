// The record of the options a file keeps, and --from, which draws its
// picture again: through the whole command, the records read back with the
// formats' own readers (libpng's text, giflib's extensions, libwebp's
// demuxer).

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/RenderCommand.h"
#include "platform/Conversions.h"
#include "tests/app/PictureDecoders.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The text of a PNG's tEXt chunks with keyword, as libpng reads them.
std::vector<std::string> PngTexts(const std::string& bytes, const std::string& keyword) {
  struct Input {
    const std::string* bytes;
    std::size_t at;
  } input{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::string> texts;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng refused the file";
    return {};
  }
  png_set_read_fn(png, &input, [](png_structp p, png_bytep data, std::size_t size) {
    auto* in = static_cast<Input*>(png_get_io_ptr(p));
    if (in->bytes->size() - in->at < size) png_error(p, "short");
    std::memcpy(data, in->bytes->data() + in->at, size);
    in->at += size;
  });
  png_read_info(png, info);
  png_textp text = nullptr;
  const int count = png_get_text(png, info, &text, nullptr);
  for (int i = 0; i < count; ++i)
    if (keyword == text[i].key) texts.emplace_back(text[i].text, text[i].text_length);
  png_destroy_read_struct(&png, &info, nullptr);
  return texts;
}

// The comments of a GIF, as giflib reads them.
std::vector<std::string> GifComments(const std::string& bytes) {
  struct Input {
    const std::string* bytes;
    std::size_t at;
  } input{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(
      &input,
      [](GifFileType* g, GifByteType* data, int size) {
        auto* in = static_cast<Input*>(g->UserData);
        const std::size_t n = std::min<std::size_t>(size, in->bytes->size() - in->at);
        std::memcpy(data, in->bytes->data() + in->at, n);
        in->at += n;
        return static_cast<int>(n);
      },
      &error);
  std::vector<std::string> comments;
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib refused the file";
    if (gif) DGifCloseFile(gif, &error);
    return {};
  }
  const auto collect = [&](int count, const ExtensionBlock* blocks) {
    std::string text;
    bool inComment = false;
    for (int i = 0; i < count; ++i) {
      if (blocks[i].Function == COMMENT_EXT_FUNC_CODE) {
        if (inComment) comments.push_back(text);
        text.clear();
        inComment = true;
      } else if (blocks[i].Function != CONTINUE_EXT_FUNC_CODE) {
        if (inComment) comments.push_back(text);
        inComment = false;
        continue;
      }
      if (inComment) text.append(reinterpret_cast<char*>(blocks[i].Bytes), blocks[i].ByteCount);
    }
    if (inComment) comments.push_back(text);
  };
  collect(gif->ExtensionBlockCount, gif->ExtensionBlocks);
  for (int k = 0; k < gif->ImageCount; ++k)
    collect(gif->SavedImages[k].ExtensionBlockCount, gif->SavedImages[k].ExtensionBlocks);
  DGifCloseFile(gif, &error);
  return comments;
}

// A WebP's XMP chunk, as libwebp's demuxer finds it, or "" for none.
std::string WebpXmp(const std::string& bytes) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) {
    ADD_FAILURE() << "libwebp refused the file";
    return {};
  }
  std::string xmp;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "XMP ", 1, &chunk)) {
    xmp.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return xmp;
}

// The text between start and end in text, or "" where they are not.
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  const std::size_t from = text.find(start);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find(end, from + start.size());
  if (to == std::string::npos) return {};
  return text.substr(from + start.size(), to - from - start.size());
}

// The record each format holds, through its own reader.
std::string RecordIn(const std::string& name, const std::string& bytes) {
  const std::string kind = KindOf(bytes);
  if (kind == "PNG") {
    const auto texts = PngTexts(bytes, "soramika-render");
    return texts.size() == 1 ? texts[0] : "";
  }
  if (kind == "GIF") {
    const auto comments = GifComments(bytes);
    return comments.size() == 1 ? comments[0] : "";
  }
  if (kind == "WebP") return Between(WebpXmp(bytes), "<soramika:record>", "</soramika:record>");
  if (kind == "SVG")
    return Between(bytes, "<metadata><soramika:record xmlns:soramika=\"urn:x-soramika-render\">",
                   "</soramika:record></metadata>");
  ADD_FAILURE() << name << " is of no kind with a record";
  return {};
}

// A PNG with one tEXt chunk, keyword and text, after its header: the
// renderer's bare PNG with the chunk put in.
std::string WithText(const std::string& png, const std::string& keyword, const std::string& text) {
  const std::string body = "tEXt" + keyword + '\0' + text;
  std::string chunk;
  const auto put32 = [&](std::uint32_t v) {
    for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>(v >> shift);
  };
  put32(static_cast<std::uint32_t>(body.size() - 4));
  chunk += body;
  put32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return png.substr(0, 33) + chunk + png.substr(33);
}

class RenderRecordTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    err_.str("");
    out_.str("");
    return RunRender(args, out_, err_, false);
  }
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  std::string Read(const std::string& name) const { return TempFolder::Read(Path(name)); }
  // The file of the options, named name.
  std::string File(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {"-o", Path(name)});
    EXPECT_EQ(Run(args), 0) << err_.str();
    return Read(name);
  }

  TempFolder folder_{"soramika-record"};
  std::ostringstream out_, err_;
};

// The option sets the round trips draw with: the defaults, and every
// recorded option away from its default.
const std::vector<std::vector<std::string>> kOptionSets = {
    {"--seed", "7"},
    {"--seed", "18446744073709551615", "--palette", "fire", "--background", "white", "--centre",
     "10%,20%", "--size", "301x187", "--", "2", "1", "4", "3", "-1.2"},
    {"--seed", "5", "--palette", "navy,cyan,cyan,white", "--background", "transparent", "--centre",
     "0,399"},
    // Texts as typed, blanks and all.
    {"--seed", "6", "--", " 2", "2", "3 ", "3", "1.1"},
};

}  // namespace

// Each file drawn again from its record alone is byte for byte the file, in
// each format that keeps one, stills and loops, at 640 x 400 and at another
// size.
TEST_F(RenderRecordTest, EachFileDrawsItselfAgainByteForByte) {
  for (const std::string name : {"a.png", "a.gif", "a.webp", "a.svg", "l.webp"}) {
    for (const std::vector<std::string>& options : kOptionSets) {
      std::vector<std::string> args = options;
      // An SVG has no transparency.
      if (name == "a.svg" && std::count(options.begin(), options.end(), "transparent")) continue;
      if (name == "l.webp") args.insert(args.begin(), {"--frames", "3", "--fps", "10"});
      SCOPED_TRACE(name + " " + options[1]);
      const std::string file = File(name, args);
      ASSERT_FALSE(RecordIn(name, file).empty());
      const std::string again = File("b" + name, {"--from", Path(name)});
      EXPECT_TRUE(again == file);
    }
  }
}

// The record names every option as it was drawn; the file is the bare one
// (--no-metadata) with the record put in, its pixels the same.
TEST_F(RenderRecordTest, TheRecordHoldsTheOptionsAndNothingElseChanges) {
  const std::vector<std::string> args = {
      "--seed", "9",  "--palette", "mono", "--centre", "0,0", "--background",
      "navy",   "--", "2",         "2",    "3",        "3",   "1.25"};
  std::string mono;
  for (int ramp = 0; ramp < 2; ++ramp)
    for (int k = 1; k <= 16; ++k) {
      char colour[16];
      const unsigned shade = k == 16 ? 255u : 16u * static_cast<unsigned>(k);
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", shade & 255, shade & 255, shade & 255);
      mono += std::string(mono.empty() ? "" : ",") + colour;
    }
  const std::string record = "soramika-render=" SORAMIKA_VERSION
                             "\ntype=warp\ntexts=2 2 3 3 1.25\ndecimal=.\nseed=9\nsize=640x400\n"
                             "centre=0,0\npalette=" +
                             mono + "\nbackground=#000080\n";
  // PNG: the tEXt chunk after the header; nothing else differs.
  std::vector<std::string> bare = args;
  bare.insert(bare.begin(), "--no-metadata");
  const std::string png = File("a.png", args);
  EXPECT_EQ(RecordIn("a.png", png), record);
  EXPECT_EQ(png, WithText(File("bare.png", bare), "soramika-render", record));
  // GIF: a comment extension after the loop's extension.
  const std::string gif = File("a.gif", args);
  const std::string loopRecord = record + "frames=32\nfps=25\n";
  EXPECT_EQ(RecordIn("a.gif", gif), loopRecord);
  const std::string bareGif = File("bare.gif", bare);
  std::string comment = "\x21\xFE";
  for (std::size_t at = 0; at < loopRecord.size(); at += 255) {
    const std::string block = loopRecord.substr(at, 255);
    comment += static_cast<char>(block.size()) + block;
  }
  comment += '\0';
  EXPECT_EQ(gif, bareGif.substr(0, 13 + 19) + comment + bareGif.substr(13 + 19));
  // WebP: the XMP chunk; the same frames.
  std::vector<std::string> loop = args, bareLoop = bare;
  loop.insert(loop.begin(), {"--frames", "2"});
  bareLoop.insert(bareLoop.begin(), {"--frames", "2"});
  const std::string webp = File("a.webp", loop);
  EXPECT_EQ(RecordIn("a.webp", webp), record + "frames=2\nfps=25\n");
  const WebpAnimation frames = DecodeWebp(webp), bareFrames = DecodeWebp(File("b.webp", bareLoop));
  EXPECT_TRUE(frames.frames == bareFrames.frames);
  EXPECT_EQ(frames.delays, bareFrames.delays);
  const std::string still = File("s.webp", args);
  EXPECT_EQ(RecordIn("s.webp", still), record + "frames=1\nfps=25\n");
  EXPECT_TRUE(DecodeWebp(still).frames == DecodeWebp(File("bs.webp", bare)).frames);
  // SVG: the metadata element first; nothing else differs.
  const std::string svg = File("a.svg", args);
  EXPECT_EQ(RecordIn("a.svg", svg), record);
  const std::string bareSvg = File("bare.svg", bare);
  const std::size_t start = bareSvg.find(">\n", bareSvg.find("<svg")) + 2;
  EXPECT_EQ(svg, bareSvg.substr(0, start) +
                     "<metadata><soramika:record xmlns:soramika=\"urn:x-soramika-render\">" +
                     record + "</soramika:record></metadata>\n" + bareSvg.substr(start));
  // A BMP has no place for one.
  EXPECT_EQ(File("a.bmp", args), File("bare.bmp", bare));
}

// The options given beside --from take the place of the recorded ones: the
// file is the one those options draw directly; the rest as recorded.
TEST_F(RenderRecordTest, OptionsGivenBesideFromTakeThePlaceOfTheRecorded) {
  const std::vector<std::string> recorded = {"--seed",   "11",     "--palette", "hyperspace",
                                             "--centre", "32,300", "--",        "2",
                                             "1",        "4",      "3",         "1.2"};
  File("r.png", recorded);
  File("r.gif", {"--frames", "4", "--fps", "10", "--seed", "11"});
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> direct;  // the same picture without --from
    std::string from = "r.png";
  };
  const std::vector<std::string> rest = {"--", "2", "1", "4", "3", "1.2"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.end(), rest.begin(), rest.end());
    return more;
  };
  const Case cases[] = {
      {{"--seed", "12"}, with({"--seed", "12", "--palette", "hyperspace", "--centre", "32,300"})},
      {{"--palette", "fire"}, with({"--seed", "11", "--palette", "fire", "--centre", "32,300"})},
      {{"--background", "white"},
       with({"--seed", "11", "--palette", "hyperspace", "--centre", "32,300", "--background",
             "white"})},
      {{"--centre", "1,2"}, with({"--seed", "11", "--palette", "hyperspace", "--centre", "1,2"})},
      // At another size the centre keeps its place in proportion: 32/640 and 300/400.
      {{"--size", "1280x200"},
       with({"--seed", "11", "--palette", "hyperspace", "--centre", "64,150", "--size",
             "1280x200"})},
      {{"--", "4", "2", "1", "3", "1.05"},
       {"--seed", "11", "--palette", "hyperspace", "--centre", "32,300", "--", "4", "2", "1", "3",
        "1.05"}},
      // The recorded loop's frames and fps for a WebP; --fps given.
      {{"--fps", "5"}, {"--seed", "11", "--frames", "4", "--fps", "5"}, "r.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given[1]);
    const std::string name = c.from == "r.gif" ? "x.webp" : "x.png";
    std::vector<std::string> again = {"--from", Path(c.from)};
    again.insert(again.end(), c.given.begin(), c.given.end());
    const std::string redrawn = File(name, again);
    EXPECT_TRUE(redrawn == File("direct-" + name, c.direct));
  }
  // From a PNG into a GIF: the GIF those options draw.
  EXPECT_TRUE(File("x.gif", {"--from", Path("r.png")}) == File("direct.gif", recorded));
  // A batch counts from the recorded seed.
  std::vector<std::string> batch = {"--from", Path("r.png"), "--count",
                                    "2",      "-o",          Path("n-%d.png")};
  ASSERT_EQ(Run(batch), 0) << err_.str();
  EXPECT_TRUE(Read("n-0.png") == Read("r.png"));
  std::vector<std::string> next = recorded;
  next[1] = "12";
  EXPECT_TRUE(Read("n-1.png") == File("direct-12.png", next));
}

// Without -o the record is shown on standard output and nothing is drawn;
// with --verbose beside -o it goes to standard error.
TEST_F(RenderRecordTest, TheRecordIsShown) {
  File("r.gif", {"--seed", "3", "--centre", "1,2", "--background", "#123456"});
  const std::string shown =
      "soramika-render: " + Path("r.gif") + ": version " SORAMIKA_VERSION "\n" +
      "soramika-render: " + Path("r.gif") + ": --type warp\n" +
      "soramika-render: " + Path("r.gif") + ": texts 2 2 3 3 1.1 (decimal separator .)\n" +
      "soramika-render: " + Path("r.gif") + ": --seed 3\n" + "soramika-render: " + Path("r.gif") +
      ": --size 640x400\n" + "soramika-render: " + Path("r.gif") + ": --centre 1,2\n" +
      "soramika-render: " + Path("r.gif") + ": --palette warp\n" +
      "soramika-render: " + Path("r.gif") + ": --background #123456\n" +
      "soramika-render: " + Path("r.gif") + ": --frames 32\n" +
      "soramika-render: " + Path("r.gif") + ": --fps 25\n";
  // Where the default -o would write.
  const fs::path cwd = fs::current_path();
  fs::current_path(folder_.Dir());
  const auto before = folder_.Entries();
  EXPECT_EQ(Run({"--from", Path("r.gif")}), 0);
  fs::current_path(cwd);
  EXPECT_EQ(out_.str(), shown);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(folder_.Entries(), before);
  EXPECT_EQ(Run({"--from", Path("r.gif"), "-v", "-o", Path("b.gif")}), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), shown + "soramika-render: " + Path("b.gif") + ": --seed 3\n");
}

// A file without a record or with a damaged one, a BMP, or a file of no
// picture: one line, status 1, nothing written. A picture over a photo
// needs the photo again.
TEST_F(RenderRecordTest, FilesWithoutAGoodRecordAreRefused) {
  const std::string bare = File("bare.png", {"--seed", "1", "--no-metadata"});
  const std::string good = RecordIn("good.png", File("good.png", {"--seed", "1"}));
  const auto damaged = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return WithText(bare, "soramika-render", text.replace(at, from.size(), to));
  };
  std::string badCrc = WithText(bare, "soramika-render", good);
  badCrc[33 + 8 + 20] ^= 1;
  struct Case {
    std::string name, bytes, message;
  };
  const Case cases[] = {
      {"bare.png", bare, "holds no record of the options"},
      {"other.png", WithText(bare, "Comment", good), "holds no record of the options"},
      {"bare.gif", File("bare.gif", {"--no-metadata", "--frames", "1"}),
       "holds no record of the options"},
      {"bare.webp", File("bare.webp", {"--no-metadata"}), "holds no record of the options"},
      {"bare.svg", "<?xml version=\"1.0\"?>\n<svg/>\n", "holds no record of the options"},
      {"a.bmp", File("a.bmp", {}), "a BMP carries no record of its options"},
      {"text.png", "no picture\n", "not a PNG, GIF, WebP or SVG file"},
      {"crc.png", badCrc, "its record's chunk is damaged"},
      {"seed.png", damaged("seed=1", "seed=x1"), "damaged (its seed)"},
      {"big.png", damaged("seed=1", "seed=18446744073709551616"), "damaged (its seed)"},
      {"size.png", damaged("size=640x400", "size=0x400"), "damaged (its size)"},
      {"side.png", damaged("size=640x400", "size=16385x1"), "damaged (its size)"},
      {"centre.png", damaged("size=640x400", "size=640x400\ncentre=640,0"), "(its centre)"},
      {"texts.png", damaged("texts=2 2 3 3 1.1", "texts=2 2 3 3"), "damaged (its texts)"},
      {"escape.png", damaged("texts=2 2 3 3 1.1", "texts=2 2 3 3 1%2"), "damaged (its texts)"},
      {"type.png", damaged("type=warp", "type=spiral"), "damaged (its type 'spiral')"},
      {"key.png", damaged("seed=1", "seed=1\ncolour=red"), "damaged (its 'colour')"},
      {"twice.png", damaged("seed=1", "seed=1\nseed=2"), "damaged (the line 'seed=2')"},
      {"missing.png", damaged("seed=1\n", ""), "damaged (its seed)"},
      {"first.png", damaged("soramika-render=", "version="), "damaged (the line"},
      {"frames.png", damaged("seed=1", "seed=1\nframes=1001"), "damaged (its frames)"},
      {"palette.png", damaged("seed=1", "seed=1\npalette=#12345"), "damaged (its palette)"},
      {"background.png", damaged("background=#000000", "background=none"),
       "damaged (its background)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder::Write(Path(c.name), c.bytes);
    EXPECT_EQ(Run({"--from", Path(c.name), "-o", Path("new.png")}), 1);
    const std::string message = err_.str();
    EXPECT_EQ(message.rfind("soramika-render: " + Path(c.name) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE(fs::exists(Path("new.png")));
  }
  // The last accepted of the bounds it checks.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"seed=1", "seed=18446744073709551615"},
           {"size=640x400", "size=16384x1"},
           {"size=640x400", "size=640x400\ncentre=639,399"},
           {"seed=1", "seed=1\nframes=1000"}}) {
    SCOPED_TRACE(to);
    TempFolder::Write(Path("ok.png"), damaged(from, to));
    EXPECT_EQ(Run({"--from", Path("ok.png"), "-o", Path("new.png")}), 0) << err_.str();
  }
  // Over a photo: the photo's name is not kept; without --over it is bad usage.
  File("photo.png", {"--size", "4x4", "--no-metadata"});
  File("over.png", {"--over", Path("photo.png")});
  EXPECT_EQ(RecordIn("over.png", Read("over.png")).find(Path("photo.png")), std::string::npos);
  EXPECT_EQ(Run({"--from", Path("over.png"), "-o", Path("again.png")}), 2);
  EXPECT_NE(err_.str().find("was drawn over a photo"), std::string::npos) << err_.str();
  EXPECT_TRUE(File("again.png", {"--from", Path("over.png"), "--over", Path("photo.png")}) ==
              Read("over.png"));
}

// A crafted record's texts, type and separator reach the terminal escaped:
// an OSC 52 in the texts (it would set the clipboard), ESC, BEL and newline
// in the type; no byte of them raw on out or err.
TEST_F(RenderRecordTest, ARecordsTextsAreShownEscaped) {
  const std::string bare = File("bare.png", {"--seed", "1", "--no-metadata"});
  const std::string good = RecordIn("good.png", File("good.png", {"--seed", "1"}));
  const auto crafted = [&](const std::string& name, const std::string& from,
                           const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    TempFolder::Write(Path(name),
                      WithText(bare, "soramika-render", text.replace(at, from.size(), to)));
    return Path(name);
  };
  const auto raw = [](const std::string& text) {
    return text.find_first_of("\x1b\x07") != std::string::npos;
  };
  const std::string osc = crafted("osc.png", "texts=2 2 3 3 1.1", "texts=2 2 3 3 %1B]52;c;aGk=%07");
  EXPECT_EQ(Run({"--from", osc}), 0) << err_.str();
  EXPECT_NE(out_.str().find("soramika-render: " + osc +
                            ": texts 2 2 3 3 \\x1b]52;c;aGk=\\x07 (decimal separator .)\n"),
            std::string::npos)
      << out_.str();
  EXPECT_FALSE(raw(out_.str()));
  // Drawn, the text is refused, and quoted escaped.
  EXPECT_EQ(Run({"--from", osc, "-v", "-o", Path("x.png")}), 1);
  EXPECT_NE(
      err_.str().find("soramika-render: '\\x1b]52;c;aGk=\\x07' は浮動小数点数ではありません.\n"),
      std::string::npos)
      << err_.str();
  EXPECT_FALSE(raw(err_.str()));

  const std::string type = crafted("type.png", "type=warp", "type=%1B]0;x%07%0A");
  EXPECT_EQ(Run({"--from", type, "-o", Path("x.png")}), 1);
  EXPECT_EQ(err_.str(), "soramika-render: " + type +
                            ": its record of the options is damaged (its type "
                            "'\\x1b]0;x\\x07\\n').\n");

  const std::string decimal = crafted("decimal.png", "decimal=.", "decimal=%9B%C3");
  EXPECT_EQ(Run({"--from", decimal}), 0) << err_.str();
  EXPECT_NE(out_.str().find("(decimal separator \\x9b\\xc3)\n"), std::string::npos) << out_.str();
}

// Names given in another case draw the same file: the record keeps the
// canonical names.
TEST_F(RenderRecordTest, TheRecordKeepsTheCanonicalNames) {
  const std::string upper = File("upper.png", {"--seed", "2", "--size", "8x8", "--type", "WARP",
                                               "--palette", "FIRE", "--format", "PNG"});
  const std::string lower =
      File("lower.png", {"--seed", "2", "--size", "8x8", "--type", "warp", "--palette", "fire"});
  EXPECT_TRUE(upper == lower);
  EXPECT_NE(RecordIn("upper.png", upper).find("\ntype=warp\n"), std::string::npos);
}

// An SVG's record is the record element in a metadata element of its root,
// as the renderer writes it; the same text in a comment, a CDATA section or
// another element is no record.
TEST_F(RenderRecordTest, AnSvgsRecordIsItsMetadataElementAlone) {
  const std::string own = File("own.svg", {"--seed", "3", "--size", "8x8"});
  const std::string bare = File("bare.svg", {"--seed", "3", "--size", "8x8", "--no-metadata"});
  const std::size_t rootEnd = bare.find(">\n", bare.find("<svg")) + 2;
  const std::string element =
      "<metadata><soramika:record xmlns:soramika=\"urn:x-soramika-render\">" +
      RecordIn("own.svg", own) + "</soramika:record></metadata>";
  const auto inRoot = [&](const std::string& what) {
    return bare.substr(0, rootEnd) + what + "\n" + bare.substr(rootEnd);
  };
  struct Case {
    std::string name, bytes;
    bool record;
  };
  const Case cases[] = {
      {"comment.svg", inRoot("<!-- " + element + " -->"), false},
      {"cdata.svg", inRoot("<desc><![CDATA[" + element + "]]></desc>"), false},
      {"nested.svg", inRoot("<g>" + element + "</g>"), false},
      {"text.svg", inRoot("<desc>&lt;" + element.substr(1) + "</desc>"), false},
      {"quoted.svg", inRoot("<desc title='" + element + "'/>"), false},
      {"after.svg", bare + element + "\n", false},
      // Comments, declarations and quoted '>' before it do not hide it.
      {"before.svg",
       "<?xml version=\"1.0\"?>\n<!-- a > b -->\n<!DOCTYPE svg [<!ENTITY x \">\">]>\n" +
           bare.substr(bare.find("<svg"), rootEnd - bare.find("<svg")) +
           "<!-- <metadata> --><g title='>'></g><desc title=\"/>\"></desc>" + element + "\n" +
           bare.substr(rootEnd),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder::Write(Path(c.name), c.bytes);
    const int status = Run({"--from", Path(c.name), "-o", Path("again.svg")});
    if (c.record) {
      EXPECT_EQ(status, 0) << err_.str();
      EXPECT_TRUE(Read("again.svg") == own);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(err_.str().find("holds no record of the options"), std::string::npos) << err_.str();
      EXPECT_FALSE(fs::exists(Path("again.svg")));
    }
  }
}

// Value texts keep the decimal separator they were read with, beyond ASCII
// too ("٫" is two bytes): another locale reads them with its own, and draws
// the same picture as its own texts do.
TEST_F(RenderRecordTest, TheTextsAreReadWithThisLocalesSeparator) {
  SetDecimalSeparator("\xD9\xAB");
  const std::string arabic = File("a.png", {"--seed", "4", "--", "2", "2", "3", "3",
                                            "1\xD9\xAB"
                                            "2"});
  SetDecimalSeparator(".");
  EXPECT_NE(RecordIn("a.png", arabic).find("texts=2 2 3 3 1%D9%AB2\ndecimal=%D9%AB\n"),
            std::string::npos)
      << RecordIn("a.png", arabic);
  const std::string point = File("p.png", {"--seed", "4", "--", "2", "2", "3", "3", "1.2"});
  EXPECT_TRUE(File("b.png", {"--from", Path("a.png")}) == point);
  EXPECT_TRUE(DecodePng(arabic) == DecodePng(point));
  SetDecimalSeparator(",");
  const std::string comma = File("c.png", {"--from", Path("p.png")});
  SetDecimalSeparator(".");
  EXPECT_NE(RecordIn("c.png", comma).find("texts=2 2 3 3 1,2\ndecimal=,\n"), std::string::npos);
  EXPECT_TRUE(DecodePng(comma) == DecodePng(point));
}
