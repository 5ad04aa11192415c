// The picker's fixed set of Unicode emoji, in the order it shows them.
export const PICKER_EMOJI: readonly string[] = [
  '😀', '😁', '😂', '🤣', '😅', '😊', '😍', '😘', '😎', '🤩', '😏', '🤔', '😴', '😭', '😡', '🥳',
  '🎉', '✨', '🔥', '💯', '👍', '👎', '🙏', '👏', '💖', '💙', '💚', '💜', '🤍', '💔', '👀', '🫡',
  '🤝', '✅', '❌', '⚡', '🌈', '☕', '🍯', '🎮', '🧠', '🚀', '🫶', '🤯', '😬', '😄', '😷', '🤖',
];
