#pragma once
// Ogg Vorbis for the long sounds: a loop of raw PCM gzips to nine tenths of itself, and the page
// downloads every byte of assets/. Written with Debian's libvorbis (vorbisenc), read back with
// vorbisfile by the tests, by SDL_mixer in the game.
//
// The committed files must come out byte for byte the same on every run (assets.sounds_up_to_date):
// one quality, one stream serial number, no comment but the library's vendor string, and the
// encoder fed in fixed blocks.
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "synth.h"

namespace soundgen {

// VBR quality, -0.1 to 1. A loop is a bed of noise and soft notes with no sharp onset: 0.4
// (some 70 kbit/s for one channel) holds it. A shot's crack starts on its first sample: under
// 0.8 its pre-echo rings before that sample (a click at the start of the clip, up to a seventh
// of full scale at 0.4) and its crest overshoots to full scale.
constexpr float kOggLoopQuality = 0.4f;
constexpr float kOggClipQuality = 0.8f;
constexpr int kOggSerial = 0x5ec7ed;  // any fixed number: a random one would change the file every run
constexpr size_t kOggBlock = 1024;    // samples handed to the encoder at once

inline std::vector<uint8_t> ogg_bytes(const Pcm& pcm, float quality) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("vorbis: the encoder takes no mono 44.1 kHz stream at this quality");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kOggSerial);
  ogg_page og;
  ogg_packet op;
  auto put = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  ogg_packet head, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
  ogg_stream_packetin(&os, &head);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og) != 0) put(og);  // the headers on pages of their own, as the format asks

  size_t at = 0;
  bool ended = false;
  while (!ended) {
    const size_t n = std::min(kOggBlock, pcm.size() - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);  // the end: the last page then carries the exact length
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buf[0][i] = pcm[at + i] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          put(og);
          if (ogg_page_eos(&og)) ended = true;
        }
      }
    }
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&os, &og) != 0) put(og);
      ended = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Decodes a mono Ogg Vorbis stream to 16-bit samples, as a player would (vorbisfile); empty for
// a stream it cannot read.
inline Pcm ogg_pcm(const std::vector<uint8_t>& bytes) {
  struct Reader {
    const std::vector<uint8_t>* b;
    size_t at = 0;
  } r{&bytes};
  ov_callbacks cb{};
  cb.read_func = [](void* ptr, size_t size, size_t count, void* src) -> size_t {
    auto* rd = static_cast<Reader*>(src);
    const size_t n = std::min(size * count, rd->b->size() - rd->at);
    std::memcpy(ptr, rd->b->data() + rd->at, n);
    rd->at += n;
    return size ? n / size : 0;
  };
  OggVorbis_File vf;
  if (ov_open_callbacks(&r, &vf, nullptr, 0, cb) != 0) return {};
  Pcm out;
  if (ov_info(&vf, -1)->channels == 1) {
    char buf[8192];
    int section = 0;
    long got = 0;
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(got) / 2);
      std::memcpy(out.data() + at, buf, static_cast<size_t>(got));
    }
    if (got < 0) out.clear();
  }
  ov_clear(&vf);
  return out;
}

inline double heard_power(const Pcm& p) { return heard_power(Signal(p.begin(), p.end())); }

// The file of a sound stored as Ogg. The encoder drops what it cannot hear, which is a part of
// the power of a noisy sound (0.1 to 0.3 dB of the level), so the stream is made again from the
// samples raised by what was lost: decoded, the sound keeps the level it was made for.
inline std::vector<uint8_t> ogg_file(const Pcm& pcm, bool loop) {
  const float q = loop ? kOggLoopQuality : kOggClipQuality;
  std::vector<uint8_t> bytes = ogg_bytes(pcm, q);
  const double made = heard_power(pcm), heard = heard_power(ogg_pcm(bytes));
  if (made <= 0 || heard <= 0) return bytes;
  const double gain = std::sqrt(made / heard);
  Pcm raised(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double v = std::clamp(pcm[i] * gain, -32768.0, 32767.0);
    raised[i] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
  }
  return ogg_bytes(raised, q);
}

// What sounds/NAME.EXT holds for `s`.
inline std::vector<uint8_t> file_bytes(const Sound& s) {
  const Pcm pcm = s.make();
  return s.store == Store::Ogg ? ogg_file(pcm, s.loop) : wav_bytes(pcm);
}

}  // namespace soundgen
