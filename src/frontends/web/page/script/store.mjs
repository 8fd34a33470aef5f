// The browser's storage, which a private window or a file:// page may refuse: a refusal
// reads as nothing kept, and a choice not kept still holds for this visit. `session`: this
// tab's storage instead of the lasting one.
function storage(session) {
  return session ? globalThis.sessionStorage : globalThis.localStorage;
}

export function kept(key, session = false) {
  try {
    return storage(session).getItem(key);
  } catch (e) {
    return null;
  }
}

// Keeps `value` (null: forgets the key); true when the browser kept it.
export function keep(key, value, session = false) {
  try {
    if (value === null) storage(session).removeItem(key);
    else storage(session).setItem(key, value);
    return true;
  } catch (e) {
    return false;
  }
}
