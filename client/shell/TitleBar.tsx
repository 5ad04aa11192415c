export function TitleBar() {
  return (
    <header className="title-bar" role="banner">
      <div className="title-bar__brand">Murmika</div>
      <div className="title-bar__drag" />
    </header>
  );
}
