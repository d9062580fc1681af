// Draws in the background so the page stays responsive: the core in
// WebAssembly, its progress bar's positions posted as they change. The page
// ends the worker to cancel a drawing.
import SoramikaCore from './soramika-core.mjs';

const core = SoramikaCore();

self.onmessage = async ({ data }) => {
  const c = await core;
  if (data.type === 'kinds') {
    self.postMessage({ type: 'kinds', id: data.id, kinds: c.kinds() });
  } else if (data.type === 'draw') {
    const { id, kind, values, seed, width, height } = data;
    const result = c.draw(kind, values, seed, width, height, (position, max) =>
      self.postMessage({ type: 'progress', id, position, max }),
    );
    if (result.ok) {
      self.postMessage({ type: 'drawn', id, ok: true, indices: result.indices }, [result.indices.buffer]);
    } else {
      self.postMessage({ type: 'drawn', id, ok: false, message: result.message });
    }
  } else if (data.type === 'bmp') {
    // The BMP of the indices through the palette given, else of the last
    // picture drawn.
    const bytes = data.indices ? c.bmpOf(data.indices, data.palette, data.width, data.height) : c.bmp();
    self.postMessage({ type: 'bmp', id: data.id, bytes }, bytes ? [bytes.buffer] : []);
  }
};
