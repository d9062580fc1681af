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
    const { id, kind, values, seed, width, height, centre } = data;
    const progress = (position, max) => self.postMessage({ type: 'progress', id, position, max });
    const result = c.drawAt(kind, values, seed, width, height, progress, centre?.x ?? -1, centre?.y ?? -1);
    if (result.ok) {
      self.postMessage({ type: 'drawn', id, ok: true, indices: result.indices }, [result.indices.buffer]);
    } else {
      self.postMessage({ type: 'drawn', id, ok: false, message: result.message });
    }
  } else if (data.type === 'themes') {
    self.postMessage({ type: 'themes', id: data.id, ...c.themes() });
  } else if (data.type === 'colours') {
    self.postMessage({ type: 'colours', id: data.id, ...c.pictureColours(data.kind, data.palette, data.background) });
  } else if (data.type === 'bmp') {
    // The BMP of the indices through the palette given, else of the last
    // picture drawn.
    const bytes = data.indices ? c.bmpOf(data.indices, data.palette, data.width, data.height) : c.bmp();
    self.postMessage({ type: 'bmp', id: data.id, bytes }, bytes ? [bytes.buffer] : []);
  }
};
