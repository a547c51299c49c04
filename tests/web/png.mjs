// Reads the PNG files chromium's screenshots are (8 bits a channel, RGB or RGBA, not
// interlaced) into their pixels, for the page's end-to-end tests.
import {inflateSync} from 'node:zlib';

// The picture in `png` as {w, h, rgba}: four bytes a pixel, row by row.
export function readPng(png) {
  let w = 0, h = 0, channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6))
        throw new Error('a PNG of a kind the tests do not read');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = w * channels;
  const rows = Buffer.alloc(h * stride);
  // Each row undone from its filter, against the row above (already undone) and its left pixel.
  for (let y = 0; y < h; ++y) {
    const filter = raw[y * (stride + 1)];
    const from = y * (stride + 1) + 1;
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? rows[y * stride + i - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const corner = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + i] = (raw[from + i] + add) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(w * h * 4, 0xFF);
  for (let p = 0; p < w * h; ++p) rows.copy(rgba, p * 4, p * channels, p * channels + channels);
  return {w, h, rgba};
}
