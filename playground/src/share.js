// The page's state in the URL fragment: JSON, deflated (CompressionStream, built into the
// browser), in base64url, after "#s=". Nothing of it reaches a server: a browser never
// sends the fragment.
const prefix = "#s=";

async function throughStream(bytes, stream) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// state: { dic: string, seed: number, count: number, start: string }
export async function encodeState(state) {
  const json = new TextEncoder().encode(JSON.stringify(state));
  return prefix + toBase64Url(await throughStream(json, new CompressionStream("deflate-raw")));
}

// Returns the state a fragment holds, null for a fragment that holds none, and throws
// for one that is damaged.
export async function decodeState(hash) {
  if (!hash.startsWith(prefix)) return null;
  const bytes = await throughStream(fromBase64Url(hash.slice(prefix.length)),
                                    new DecompressionStream("deflate-raw"));
  const value = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  if (typeof value !== "object" || value === null || typeof value.dic !== "string") {
    throw new Error("the link holds no dictionary");
  }
  return {
    dic: value.dic,
    seed: Number.isInteger(value.seed) && value.seed >= 0 && value.seed <= 0xffffffff ? value.seed : 0,
    count: Number.isInteger(value.count) && value.count >= 1 && value.count <= 1000 ? value.count : 10,
    start: typeof value.start === "string" ? value.start : "",
  };
}
