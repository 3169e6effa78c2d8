// The page's state in the URL's fragment, so that a link shares it: the expression, then the
// declarations panel's text and its strict box when they are set. The fragment is
// `#EXPRESSION[&d=DECLARATIONS][&s=1]`: the expression percent-encoded as before (so it holds no
// bare "&", and older links still open), the declarations compressed (deflate) in base64url, or
// with `&j=` percent-encoded where the browser cannot compress. A link's declarations are read
// only up to the panel's limit, so that a small link cannot unpack into a huge text.
//
// SPDX-License-Identifier: MIT

const canCompress = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function deflate(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The text of compressed bytes, or null when it would take more than `limit` bytes.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
}

// The state a fragment holds: {text, declarations, strict, trouble}; declarations '' when the
// link has none, trouble a sentence when its declarations could not be read.
export async function readLink(hash, limit) {
  const body = hash.startsWith('#') ? hash.slice(1) : hash;
  const amp = body.indexOf('&');
  const state = { text: '', declarations: '', strict: false, trouble: null };
  try {
    state.text = decodeURIComponent(amp < 0 ? body : body.slice(0, amp));
  } catch {
    state.text = '';
  }
  if (amp < 0) return state;
  const params = new URLSearchParams(body.slice(amp + 1));
  state.strict = params.get('s') === '1';
  try {
    if (params.has('d')) {
      if (!canCompress) throw new Error('this browser cannot unpack them');
      const json = await inflate(fromBase64Url(params.get('d')), limit);
      if (json === null) throw new Error(`they take more than ${limit} bytes`);
      state.declarations = json;
    } else if (params.has('j')) {
      const json = params.get('j');
      if (new TextEncoder().encode(json).length > limit) throw new Error(`they take more than ${limit} bytes`);
      state.declarations = json;
    }
  } catch (e) {
    state.trouble = `The link's declarations could not be read: ${e.message}.`;
  }
  return state;
}

// Writes the state into the fragment, without a new history entry. The declarations are
// compressed once for each text of theirs; writes that finish out of order keep the last state.
export function linkWriter() {
  let packed = { json: '', part: '' };
  let latest = 0;
  return async ({ text, declarations, strict }) => {
    const call = ++latest;
    if (declarations !== packed.json) {
      let part = '';
      if (declarations !== '') {
        part = canCompress ? `&d=${toBase64Url(await deflate(declarations))}` : `&j=${encodeURIComponent(declarations)}`;
      }
      if (call !== latest) return;
      packed = { json: declarations, part };
    }
    const extra = packed.part + (strict ? '&s=1' : '');
    const hash = text || extra ? `#${encodeURIComponent(text)}${extra}` : location.pathname + location.search;
    window.history.replaceState(null, '', hash);
  };
}
