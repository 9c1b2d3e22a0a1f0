// 16-bit PCM WAV to 4-bit IMA ADPCM WAV (a quarter of the size; SDL_LoadWAV decodes it), for the sound
// clips the page ships. Each nibble is the one whose decoded sample, by the decoder's own arithmetic,
// lands nearest the source sample.
'use strict';

const kIndexTable = [-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8];
const kStepTable = [
  7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
  107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
  876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
  4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
  22385, 24623, 27086, 29794, 32767,
];
const kBlockAlign = 256;  // bytes per block and channel: the last block's padding stays under 12 ms

// One decoded step: the decoder's arithmetic, shifts included.
function decodeNibble(state, nibble) {
  const step = kStepTable[state.index];
  let delta = step >> 3;
  if (nibble & 4) delta += step;
  if (nibble & 2) delta += step >> 1;
  if (nibble & 1) delta += step >> 2;
  if (nibble & 8) delta = -delta;
  state.sample = Math.max(-32768, Math.min(32767, state.sample + delta));
  state.index = Math.max(0, Math.min(88, state.index + kIndexTable[nibble]));
}

// The fields of a WAV file's fmt and data chunks, or null for anything but plain 16-bit PCM.
function readPcm16(buf) {
  if (buf.length < 12 || buf.toString('ascii', 0, 4) !== 'RIFF' || buf.toString('ascii', 8, 12) !== 'WAVE') return null;
  let fmt = null, data = null;
  for (let pos = 12; pos + 8 <= buf.length;) {
    const id = buf.toString('ascii', pos, pos + 4), len = buf.readUInt32LE(pos + 4);
    const body = buf.subarray(pos + 8, Math.min(buf.length, pos + 8 + len));
    if (id === 'fmt ') fmt = body;
    if (id === 'data') data = body;
    pos += 8 + len + (len & 1);
  }
  if (!fmt || !data || fmt.readUInt16LE(0) !== 1 || fmt.readUInt16LE(14) !== 16) return null;
  const channels = fmt.readUInt16LE(2);
  if (channels < 1 || channels > 2) return null;
  const frames = Math.floor(data.length / (2 * channels));
  const samples = [];
  for (let c = 0; c < channels; ++c) {
    samples.push(Int16Array.from({length: frames}, (_, i) => data.readInt16LE((i * channels + c) * 2)));
  }
  return {rate: fmt.readUInt32LE(4), channels, frames, samples};
}

// Encodes plain 16-bit PCM; returns {wav, snrDb} (the signal-to-noise ratio of what the decoder will
// give back), or null for a file that is not 16-bit PCM.
function encodeImaAdpcm(buf) {
  const pcm = readPcm16(buf);
  if (!pcm) return null;
  const {rate, channels, frames, samples} = pcm;
  const blockAlign = kBlockAlign * channels;
  const perBlock = (kBlockAlign - 4) * 2 + 1;  // the header's sample, then two per byte
  const blocks = Math.max(1, Math.ceil(frames / perBlock));
  const out = Buffer.alloc(blocks * blockAlign);
  const states = samples.map(() => ({sample: 0, index: 0}));
  let signal = 0, noise = 0;
  for (let b = 0; b < blocks; ++b) {
    const base = b * perBlock, o = b * blockAlign;
    for (let c = 0; c < channels; ++c) {
      const s = states[c];
      s.sample = base < frames ? samples[c][base] : 0;
      out.writeInt16LE(s.sample, o + c * 4);
      out[o + c * 4 + 2] = s.index;
      if (base < frames) signal += s.sample * s.sample;
    }
    // Then groups of 8 samples per channel, 4 bytes each, channels interleaved by group.
    for (let g = 0; g < (perBlock - 1) / 8; ++g) {
      for (let c = 0; c < channels; ++c) {
        const s = states[c];
        for (let k = 0; k < 8; ++k) {
          const i = base + 1 + g * 8 + k;
          const want = i < frames ? samples[c][i] : s.sample;
          const next = i + 1 < frames ? samples[c][i + 1] : want;
          let best = 0, bestErr = Infinity;
          for (let n = 0; n < 16; ++n) {
            const t = {sample: s.sample, index: s.index};
            decodeNibble(t, n);
            const now = (t.sample - want) * (t.sample - want);
            if (now >= bestErr) continue;
            // The nibble after it too: a step size that serves the next sample as well.
            let then = Infinity;
            for (let m = 0; m < 16 && then > 0; ++m) {
              const u = {sample: t.sample, index: t.index};
              decodeNibble(u, m);
              then = Math.min(then, (u.sample - next) * (u.sample - next));
            }
            if (now + then < bestErr) {
              bestErr = now + then;
              best = n;
            }
          }
          decodeNibble(s, best);
          if (i < frames) {
            signal += want * want;
            noise += (s.sample - want) * (s.sample - want);
          }
          const at = o + channels * 4 + (g * channels + c) * 4 + (k >> 1);
          out[at] |= k & 1 ? best << 4 : best;
        }
      }
    }
  }
  const fmt = Buffer.alloc(20);
  fmt.writeUInt16LE(0x11, 0);  // IMA ADPCM
  fmt.writeUInt16LE(channels, 2);
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(Math.round((rate * blockAlign) / perBlock), 8);
  fmt.writeUInt16LE(blockAlign, 12);
  fmt.writeUInt16LE(4, 14);
  fmt.writeUInt16LE(2, 16);
  fmt.writeUInt16LE(perBlock, 18);
  const fact = Buffer.alloc(4);
  fact.writeUInt32LE(frames, 0);
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, 'ascii');
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body]);
  };
  const body = Buffer.concat([Buffer.from('WAVE'), chunk('fmt ', fmt), chunk('fact', fact), chunk('data', out)]);
  const riff = Buffer.alloc(8);
  riff.write('RIFF', 0, 'ascii');
  riff.writeUInt32LE(body.length, 4);
  return {wav: Buffer.concat([riff, body]), snrDb: noise > 0 ? 10 * Math.log10(signal / noise) : Infinity};
}

module.exports = {encodeImaAdpcm};
