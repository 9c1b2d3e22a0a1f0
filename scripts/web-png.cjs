// Just enough PNG for the web build's tools: decode 8-bit non-interlaced RGB/RGBA to RGBA, encode RGBA,
// and cut a square out of a picture at a given size (each output pixel the mean of the source pixels
// under it, so a downscale stays smooth).
'use strict';
const zlib = require('zlib');

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG to {width, height, pixels (RGBA rows)}.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unsupported PNG (depth or interlace)');
      channels = {2: 3, 6: 4}[data[9]];
      if (!channels) throw new Error('unsupported PNG colour type ' + data[9]);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    }
    prev = line;
  }
  return {width, height, pixels: out};
}

const kCrcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = kCrcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// Encodes {width, height, pixels (RGBA rows)} as an RGBA PNG (no filtering; deflate does the rest).
function encodePng(png) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(png.width, 0);
  ihdr.writeUInt32BE(png.height, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  const stride = png.width * 4;
  const raw = Buffer.alloc((stride + 1) * png.height);
  for (let y = 0; y < png.height; ++y) png.pixels.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The square of side `side` at (x0, y0) of `src`, scaled to size x size.
function cropSquare(src, x0, y0, side, size) {
  const out = Buffer.alloc(size * size * 4);
  const step = side / size;
  for (let y = 0; y < size; ++y) {
    const sy0 = Math.floor(y0 + y * step), sy1 = Math.max(sy0 + 1, Math.floor(y0 + (y + 1) * step));
    for (let x = 0; x < size; ++x) {
      const sx0 = Math.floor(x0 + x * step), sx1 = Math.max(sx0 + 1, Math.floor(x0 + (x + 1) * step));
      const sum = [0, 0, 0, 0];
      let n = 0;
      for (let sy = sy0; sy < sy1; ++sy) {
        for (let sx = sx0; sx < sx1; ++sx) {
          const i = (Math.min(sy, src.height - 1) * src.width + Math.min(sx, src.width - 1)) * 4;
          for (let k = 0; k < 4; ++k) sum[k] += src.pixels[i + k];
          ++n;
        }
      }
      for (let k = 0; k < 4; ++k) out[(y * size + x) * 4 + k] = Math.round(sum[k] / n);
    }
  }
  return {width: size, height: size, pixels: out};
}

module.exports = {decodePng, encodePng, cropSquare};
