// The page's saved picture: the frame on show as an RGB PNG with the
// recipe the core keeps for it (the same scRp chunk the X11 program
// writes), downloaded as sinecloud-SEED-FRAME.png. The browser deflates
// (CompressionStream's "deflate" is zlib's format, which PNG and the
// recipe both use).
'use strict';

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// A chunk: its length, type, data and the CRC of type and data.
function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let k = 0; k < 4; ++k) chunk[4 + k] = type.charCodeAt(k);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

async function zlibDeflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The PNG of a 320 x 240 RGBA picture (its alpha dropped), with the
// recipe's head and its state, deflated here, in the scRp chunk before the
// picture.
async function savedPng(rgba, head, state) {
  const width = 320, height = 240;
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
  const rows = new Uint8Array(height * (1 + 3 * width));
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      rows.set(rgba.subarray(4 * (y * width + x), 4 * (y * width + x) + 3), y * (1 + 3 * width) + 1 + 3 * x);
  const deflatedState = await zlibDeflate(state);
  const recipe = new Uint8Array(head.length + deflatedState.length);
  recipe.set(head);
  recipe.set(deflatedState, head.length);
  const signature = new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  return new Blob([signature, pngChunk('IHDR', header), pngChunk('scRp', recipe),
    pngChunk('IDAT', await zlibDeflate(rows)), pngChunk('IEND', new Uint8Array(0))], {type: 'image/png'});
}

// Downloads a saved picture: the frame's name, RGBA bytes and recipe (its
// head and its state), as the core's side copied them.
async function downloadPicture(saved) {
  const blob = await savedPng(saved.rgba, saved.head, saved.state);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = saved.name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return saved.name;
}
