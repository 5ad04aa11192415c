// A person's picture, or the first letter of their name when they have none.
export function Avatar({
  name,
  url,
  size = 'normal',
}: {
  name: string;
  url?: string | null;
  size?: 'normal' | 'small';
}) {
  const className = `message-avatar message-avatar--${size}`;
  if (url) return <img className={className} src={url} alt="" loading="lazy" draggable={false} />;
  const initial = Array.from(name.trim())[0]?.toLocaleUpperCase() ?? '?';
  return (
    <span className={className} aria-hidden="true">
      {initial}
    </span>
  );
}
