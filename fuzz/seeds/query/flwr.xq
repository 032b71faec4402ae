for $x at $i in document("d.xml")//*[position() < last()], $y in (1.5, 2e0)
let $n := name($x) where some $k in $x/@* satisfies $k = 1 order by $n descending, $y
return <r n="{$n}&amp;" xmlns:p="urn:p">{ $x/ancestor::*[1], element {$n} {$i + $y} }<!--c--></r>
